#pragma once
// The quick keys' pictures, decoded on threads of their own from the moment
// the window is built, each at the size its key will have on a window that
// covers its screen, and put on the keys when the window is first shown.

#include "sale/products.h"

#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class PictureKey;
class PictureLoader;
class QWidget;

// The quick key of the product at `index`, named and labelled for it.
PictureKey* makeQuickKey(std::size_t index, QWidget* parent);

class KeyPictures {
public:
    // `folder` holds the picture folder.
    KeyPictures(const QString& folder, QSize largestWindow, qreal pixelRatio);
    ~KeyPictures();
    KeyPictures(const KeyPictures&) = delete;
    KeyPictures& operator=(const KeyPictures&) = delete;

    // Waits for the pictures and puts them on the keys.
    void putOn(const std::array<PictureKey*, products::quickKeyCount>& keys);

private:
    // Each key's picture in device pixels on a window of this size: what lies
    // inside the key's border.
    static std::vector<QSize> keyPixels(QSize window, qreal pixelRatio);

    std::unique_ptr<PictureLoader> m_loader;
};
