/*
 * Makes the quick keys and feeds them their pictures. The constructor takes each product's picture
 * path and each key's inner size in device pixels on the largest window, and hands both to a
 * PictureLoader. Later, putOn gives each key its image by index.
 */
#include "keypictures.h"

#include "activeresize.h"
#include "layouttable.h"
#include "pictures/picturefiles.h"
#include "widgets.h"

#include <algorithm>
#include <vector>

PictureKey* makeQuickKey(std::size_t index, QWidget* parent) {
    const Product& product = products::table[index];
    auto* key = new PictureKey(parent);
    key->setObjectName(layout::quickKeyName(index));
    key->setToolTip(product.name.toString() + u' ' + product.price.toString());
    key->setLabel(product.name.toString());
    return key;
}

KeyPictures::KeyPictures(const QString& folder, QSize largestWindow, qreal pixelRatio) {
    PictureFolder pictures(folder + u'/' + layout::pictureFolder);
    std::vector<QString> paths;
    for (const Product& product : products::table)
        paths.push_back(pictures.pathOf(product.picture.toString()));
    m_loader =
        std::make_unique<PictureLoader>(std::move(paths), keyPixels(largestWindow, pixelRatio));
}

KeyPictures::~KeyPictures() = default;

std::vector<QSize> KeyPictures::keyPixels(QSize window, qreal pixelRatio) {
    QPoint frame;
    // The key places count from the panel hizliurunlerim, so its corner is added to each; if no
    // control matched, they would count from the window's corner.
    for (const ControlPlace& p : layout::controls())
        if (p.name == u"hizliurunlerim")
            frame = p.twips.topLeft();
    std::vector<QSize> sizes;
    for (const ControlPlace& key : layout::quickKeys()) {
        // Taking two pixels off each way leaves the inside of the border. At pixelRatio 1.5, an
        // inside of 123 by 81 becomes 185 by 122 device pixels, and no size drops below 1.
        const QSize inside =
            ActiveResize::placeAt(key.twips.translated(frame), window).size() - QSize(2, 2);
        sizes.push_back(QSize(std::max(1, qRound(inside.width() * pixelRatio)),
                              std::max(1, qRound(inside.height() * pixelRatio))));
    }
    return sizes;
}

void KeyPictures::putOn(const std::array<PictureKey*, products::quickKeyCount>& keys) {
    // A key that came out of another size than foreseen decodes its own again.
    const std::vector<QImage> images = m_loader->take();
    // Keys and images are paired by index, and any beyond the shorter list are left as they are.
    for (std::size_t i = 0; i < keys.size() && i < images.size(); ++i)
        keys[i]->setPicture(m_loader->paths().at(i), images[i]);
}
