#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QScreen;

namespace Station {

// The station as a kiosk at the school gate: a full-screen backdrop, frameless and kept in front
// of other windows, hosts the station's window at its own size in the middle of the screen. The
// window manager's close (Alt+F4, a taskbar's menu) is refused; the program ends when the hosted
// window closes itself (the station's "Batal").
class KioskBackdrop : public QWidget
{
    Q_OBJECT

public:
    // Hosts window, which its creator keeps owning.
    explicit KioskBackdrop(QWidget *window);
    // Gives the hosted window back, hidden and without a parent, for its owner to delete.
    ~KioskBackdrop() override;

    QWidget *hostedWindow() const { return m_window; }

    // Shows the kiosk full screen on gate (the monitor facing the gate) and covers every other
    // monitor, so no bare desktop is left to take a click or the keyboard; monitors plugged in or
    // out later are covered or left as they come.
    void showOn(QScreen *gate);
    QScreen *gateScreen() const { return m_gate; }

    // The backdrop's window flags: a top-level window without a frame, kept in front.
    static Qt::WindowFlags windowFlags();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeWithWindow();
    // Once a second: the desktop shown (Super+D) is hidden again, and the screen saver kept off,
    // so the gate never faces an empty or black screen that eats a card's first key.
    void guard();
    // Back in front with the keyboard, unless a window of the station itself has it.
    void takeTheKeyboardBack();
    void fillScreen();                        // on the gate's monitor
    void coverOtherScreens(QScreen *leaving); // leaving: a monitor being unplugged

    QPointer<QWidget> m_window;
    QImage m_background;
    bool m_closing = false;
    QTimer *m_guard = nullptr;
    int m_screenSaverTimeout = -1; // the display's own timeout, given back at the end; -1: not changed
    QPointer<QScreen> m_gate;
    std::vector<std::unique_ptr<QWidget>> m_covers; // one for each other monitor
};

namespace Kiosk {

// Shows window as a kiosk: hosted by a backdrop shown full screen on gate (by default the
// window's screen), every other monitor covered.
std::unique_ptr<KioskBackdrop> show(QWidget *window, QScreen *gate = nullptr);

// The monitor named by choice: its name as the display knows it (xrandr --listmonitors) or its
// number from 1 in the display's order; the primary one for an empty choice. Null, with what
// there is in *known, when there is no such monitor.
QScreen *screenNamed(const QString &choice, QString *known = nullptr);

} // namespace Kiosk

} // namespace Station
