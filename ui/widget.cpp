/*
 * Values sent to a widget that takes none raise an error.
 */
#include "ui/widget.h"

#include "platform/error.h"

namespace qmon::ui {

void Widget::UpdateCurValue(const Value&) {
    throw Error("this widget takes no values from a value source");
}

} // namespace qmon::ui
