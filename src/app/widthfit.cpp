// SPDX-License-Identifier: GPL-3.0-or-later
#include "widthfit.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tovix::app {

WidthFit::WidthFit(QWidget& window) : QObject(&window), window_(window) {
    // The window is also the parent, so it deletes this object along with itself.
    window_.installEventFilter(this);
}

// Minimised does not count as normal either: a kept width waits if a maximised window is
// minimised.
bool WidthFit::Normal() const {
    return !(window_.windowState() &
             (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

void WidthFit::Apply(int outerWidth) {
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        kept_ = outerWidth;
        return;
    }
    // A width kept earlier is dropped, or a later restore would bring it back over this one.
    kept_.reset();
    Resize(outerWidth);
}

void WidthFit::Resize(int outerWidth) {
    // resize() takes the size without the frame: an outer width of 600 with 16 of frame gives 584.
    const int frame = window_.frameGeometry().width() - window_.geometry().width();
    window_.resize(outerWidth - frame, window_.height());
}

bool WidthFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::WindowStateChange && kept_ && Normal()) {
        // Once the system has given the window its normal size back.
        QTimer::singleShot(0, this, [this] {
            // Tested again, as the state or the kept width may have changed before the timer
            // fired.
            if (!kept_ || !Normal()) return;
            const int width = *kept_;
            kept_.reset();
            Resize(width);
        });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tovix::app
