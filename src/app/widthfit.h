// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <optional>

class QWidget;

namespace tovix::app {

// Sets the width a window fits itself to, its left edge and its height staying as they are. A
// maximised or full-screen window stays so: the width is kept for its normal size and given to
// the window when the player restores it.
class WidthFit final : public QObject {
public:
    explicit WidthFit(QWidget& window);

    // The window's outer width, frame included.
    void Apply(int outerWidth);
    // Whether the window now shows its normal size (neither maximised nor full-screen).
    bool Normal() const;
    // The width kept for the window's normal size, while it is maximised or full-screen.
    std::optional<int> Kept() const { return kept_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Resize(int outerWidth);

    QWidget& window_;
    std::optional<int> kept_;
};

}  // namespace tovix::app
