#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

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

    QPointer<QWidget> m_window;
    QImage m_background;
    bool m_closing = false;
    QTimer *m_guard = nullptr;
    int m_screenSaverTimeout = -1; // the display's own timeout, given back at the end; -1: not changed
};

namespace Kiosk {

// Shows window as a kiosk: hosted by a backdrop shown full screen on the window's screen.
std::unique_ptr<KioskBackdrop> show(QWidget *window);

} // namespace Kiosk

} // namespace Station
