#include "keypictures.h"

#include "layouttable.h"
#include "pictures/picturefiles.h"
#include "widgets.h"

#include <cmath>
#include <vector>

PictureKey* makeQuickKey(std::size_t index, QWidget* parent) {
    const Product& product = products::table[index];
    auto* key = new PictureKey(parent);
    key->setObjectName(layout::quickKeyName(index));
    key->setToolTip(product.name.toString() + u' ' + product.price.toString());
    key->setLabel(product.name.toString());
    return key;
}

KeyPictures::KeyPictures(const QString& folder, QSize largestWindow, qreal pixelRatio)
    : m_folder(folder + u'/' + layout::pictureFolder) {
    start(keyPixels(largestWindow, pixelRatio));
}

KeyPictures::~KeyPictures() = default;

void KeyPictures::start(QSize box) {
    PictureFolder folder(m_folder);
    std::vector<QString> paths;
    for (const Product& product : products::table)
        paths.push_back(folder.pathOf(product.picture.toString()));
    m_loader = std::make_unique<PictureLoader>(std::move(paths), box);
}

QSize KeyPictures::keyPixels(QSize window, qreal pixelRatio) {
    // A key's size at this window size, in device pixels, with a pixel to spare.
    const double sx = double(window.width() + 1) / layout::designClient.width();
    const double sy = double(window.height() + 1) / layout::designClient.height();
    return QSize(int(std::ceil(layout::keySize.width() * sx * pixelRatio)),
                 int(std::ceil(layout::keySize.height() * sy * pixelRatio)))
        .expandedTo(QSize(64, 64));
}

void KeyPictures::putOn(const std::array<PictureKey*, products::quickKeyCount>& keys, QSize window,
                        qreal pixelRatio) {
    const QSize needed = keyPixels(window, pixelRatio);
    if (needed.width() > m_loader->box().width() || needed.height() > m_loader->box().height())
        start(needed);
    const std::vector<QImage> images = m_loader->take();
    for (std::size_t i = 0; i < keys.size() && i < images.size(); ++i)
        keys[i]->setImage(images[i]);
}
