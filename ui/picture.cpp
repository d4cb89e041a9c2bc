/*
 * Serves a picture's pixels and size from a slot that several handles can share; the slot's mutex
 * is held through a decode, so Size() and IsDecoded() wait until it ends.
 */
#include "ui/picture.h"

#include <QImageReader>

namespace qmon::ui {

Picture::Picture(QImage image) : slot_(std::make_shared<detail::PictureSlot>()) {
    // With the pixels set here, Image() never calls `decode`, which stays empty in this slot.
    slot_->image = std::make_shared<const QImage>(std::move(image));
}

Picture::Picture(std::shared_ptr<detail::PictureSlot> slot) : slot_(std::move(slot)) {}

QImage Picture::Image() const {
    std::lock_guard lock(slot_->mutex);
    if (slot_->image == nullptr) {
        slot_->image = slot_->decode();
    }
    return *slot_->image;
}

QSize Picture::Size() const {
    std::lock_guard lock(slot_->mutex);
    if (slot_->image != nullptr) {
        return slot_->image->size();
    }
    QImageReader reader(QString::fromStdString(slot_->path));
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    return size.isValid() ? size : QSize();
}

bool Picture::IsDecoded() const {
    std::lock_guard lock(slot_->mutex);
    return slot_->image != nullptr;
}

} // namespace qmon::ui
