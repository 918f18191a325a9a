#include "station/windows/kiosk.h"

#include "widgets/artwork.h"

#include <QCloseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace Station {

KioskBackdrop::KioskBackdrop(QWidget *window) : QWidget(nullptr, windowFlags()), m_window(window)
{
    setObjectName(QStringLiteral("kioskBackdrop"));
    setWindowTitle(window->windowTitle());
    setWindowIcon(window->windowIcon());
    // The window becomes a child: no frame of its own, its fixed size kept, centred by the layout.
    window->setParent(this, Qt::Widget);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(window, 0, Qt::AlignCenter);
    window->installEventFilter(this);
    // keys that reach the backdrop itself (no widget of the window has the keyboard yet) are the
    // hosted window's to place
    installEventFilter(window);
    connect(window, &QObject::destroyed, this, &KioskBackdrop::closeWithWindow);
}

KioskBackdrop::~KioskBackdrop()
{
    if (m_window) {
        m_window->removeEventFilter(this);
        removeEventFilter(m_window);
        m_window->hide();
        m_window->setParent(nullptr);
    }
}

Qt::WindowFlags KioskBackdrop::windowFlags()
{
    return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

bool KioskBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    // The hosted window hid itself (its close() was accepted): the kiosk ends with it. A hide
    // that comes from the backdrop itself leaves the window's own visibility alone.
    if (watched == m_window && event->type() == QEvent::Hide && m_window->isHidden() && !m_closing)
        QMetaObject::invokeMethod(this, &KioskBackdrop::closeWithWindow, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// Minimised (the window manager's button on a window of the station, Super+D): the kiosk comes
// back at once, in front, with the keyboard; nobody at the gate could bring it back.
void KioskBackdrop::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && !m_closing)
        QTimer::singleShot(0, this, [this] {
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
            showFullScreen();
            raise();
            activateWindow();
        });
}

void KioskBackdrop::closeEvent(QCloseEvent *event)
{
    if (m_closing)
        event->accept();
    else
        event->ignore(); // the window manager's close: the station stays
}

void KioskBackdrop::closeWithWindow()
{
    if (m_closing)
        return;
    m_closing = true;
    close();
}

void KioskBackdrop::resizeEvent(QResizeEvent *event)
{
    m_background = Artwork::background(size());
    QWidget::resizeEvent(event);
}

void KioskBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.size() != size())
        m_background = Artwork::background(size());
    painter.drawImage(0, 0, m_background);
}

namespace Kiosk {

std::unique_ptr<KioskBackdrop> show(QWidget *window)
{
    auto backdrop = std::make_unique<KioskBackdrop>(window);
    window->show();
    // The screen's size first: without a window manager, full screen is only a request.
    if (const QScreen *screen = window->screen())
        backdrop->setGeometry(screen->geometry());
    backdrop->showFullScreen();
    backdrop->activateWindow();
    return backdrop;
}

} // namespace Kiosk

} // namespace Station
