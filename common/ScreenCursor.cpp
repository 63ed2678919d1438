// The busy cursor shown during the long query and deletion, kept from
// stacking so one call always restores the arrow.

#include "common/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace vaskord {

void setHandCursor() {
    if (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::changeOverrideCursor(QCursor(Qt::PointingHandCursor));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    }
}

void setDefaultCursor() {
    while (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
}

}  // namespace vaskord
