#include "station/windows/kiosk.h"

#include "widgets/artwork.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>

namespace Station {

namespace {

// On an X display: the window on every desktop (_NET_WM_DESKTOP 0xFFFFFFFF), so switching desktops
// (a key, a pager, a mouse wheel on the root window) never leaves the gate with an empty screen.
// Elsewhere (offscreen, Wayland) nothing.
void showOnEveryDesktop(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const char name[] = "_NET_WM_DESKTOP";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    const auto id = xcb_window_t(window->winId());
    const uint32_t everyDesktop = 0xFFFFFFFF;
    // before the window is mapped the property says it; after, the window manager is asked
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atom->atom;
    message.data.data32[0] = everyDesktop;
    message.data.data32[1] = 1; // asked by the application
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen)
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    free(atom);
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// Whether the window manager shows the bare desktop (_NET_SHOWING_DESKTOP on the root window);
// when it does, it is asked to stop.
bool stopShowingDesktop(xcb_connection_t *connection, xcb_window_t root)
{
    static const xcb_atom_t showing = atomNamed(connection, "_NET_SHOWING_DESKTOP"); // one display a run
    if (showing == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, showing, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool shown = reply && xcb_get_property_value_length(reply) >= 4 &&
                       *static_cast<const uint32_t *>(xcb_get_property_value(reply)) != 0;
    free(reply);
    if (shown) {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = root;
        message.type = showing;
        message.data.data32[0] = 0;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    }
    return shown;
}

// A monitor that does not face the gate: the school's background, kept in front like the kiosk,
// taking neither the keyboard nor a click to any menu; a click gives the keyboard back to the
// kiosk.
class Cover : public QWidget
{
public:
    Cover(QScreen *screen, QWidget *kiosk)
        : QWidget(nullptr, KioskBackdrop::windowFlags() | Qt::WindowDoesNotAcceptFocus), m_kiosk(kiosk)
    {
        setObjectName(QStringLiteral("kioskCover"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setContextMenuPolicy(Qt::NoContextMenu);
        setGeometry(screen->geometry());
        winId();
        windowHandle()->setScreen(screen);
        showOnEveryDesktop(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_background.size() != size())
            m_background = Artwork::background(size());
        QPainter(this).drawImage(0, 0, m_background);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_kiosk) {
            m_kiosk->raise();
            m_kiosk->activateWindow();
        }
    }

private:
    QPointer<QWidget> m_kiosk;
    QImage m_background;
};

} // namespace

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
    m_guard = new QTimer(this);
    m_guard->setInterval(1000);
    connect(m_guard, &QTimer::timeout, this, &KioskBackdrop::guard);
    m_guard->start();
}

void KioskBackdrop::showOn(QScreen *gate)
{
    m_gate = gate ? gate : QGuiApplication::primaryScreen();
    fillScreen();
    coverOtherScreens(nullptr); // and the keyboard to the kiosk
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { coverOtherScreens(nullptr); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen *leaving) {
        if (leaving == m_gate)
            m_gate = nullptr;
        coverOtherScreens(leaving);
    });
}

// Full screen on the gate's monitor, its size given first (without a window manager full screen is
// only a request), on every desktop.
void KioskBackdrop::fillScreen()
{
    winId(); // the native window, to say before it shows that it belongs on every desktop
    if (m_gate) {
        setGeometry(m_gate->geometry());
        windowHandle()->setScreen(m_gate);
    }
    showOnEveryDesktop(this);
    showFullScreen();
    showOnEveryDesktop(this);
}

void KioskBackdrop::coverOtherScreens(QScreen *leaving)
{
    m_covers.clear();
    if (m_closing)
        return;
    if (!m_gate) { // the gate's monitor unplugged: the kiosk goes to another one
        for (QScreen *screen : QGuiApplication::screens())
            if (screen != leaving && (!m_gate || screen == QGuiApplication::primaryScreen()))
                m_gate = screen;
        if (m_gate) {
            qWarning().noquote()
                << QStringLiteral("kiosk: the gate's monitor went away; the station is on %1").arg(m_gate->name());
            fillScreen();
        }
    }
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen == m_gate || screen == leaving || (m_gate && screen->geometry() == m_gate->geometry()))
            continue;
        auto cover = std::make_unique<Cover>(screen, this);
        cover->setWindowState(Qt::WindowFullScreen); // not showFullScreen(): that takes the keyboard
        cover->show();
        m_covers.push_back(std::move(cover));
    }
    raise();
    activateWindow();
}

void KioskBackdrop::guard()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (m_closing || !x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    if (stopShowingDesktop(connection, screen->root)) {
        qWarning().noquote() << QStringLiteral("kiosk: the desktop was shown; the station is brought back");
        for (const auto &cover : m_covers)
            cover->show();
        showFullScreen();
        raise();
        activateWindow();
    }
    // the screen saver off while the kiosk runs (a card would wake it, and the key that wakes it
    // is lost); the display's own setting comes back when the kiosk ends
    xcb_get_screen_saver_reply_t *saver =
        xcb_get_screen_saver_reply(connection, xcb_get_screen_saver(connection), nullptr);
    if (saver && saver->timeout != 0) {
        m_screenSaverTimeout = saver->timeout;
        xcb_set_screen_saver(connection, 0, int16_t(saver->interval), saver->prefer_blanking, saver->allow_exposures);
    }
    free(saver);
    xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
    xcb_flush(connection);
}

KioskBackdrop::~KioskBackdrop()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (m_screenSaverTimeout > 0 && x11 && x11->connection()) {
        xcb_connection_t *connection = x11->connection();
        xcb_get_screen_saver_reply_t *saver =
            xcb_get_screen_saver_reply(connection, xcb_get_screen_saver(connection), nullptr);
        if (saver && saver->timeout == 0)
            xcb_set_screen_saver(connection, int16_t(m_screenSaverTimeout), int16_t(saver->interval),
                                 saver->prefer_blanking, saver->allow_exposures);
        free(saver);
        xcb_flush(connection);
    }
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

// Another program's window (a message, a program started from a menu) took the keyboard from
// behind the kiosk, where nobody at the gate sees it: the kiosk takes it back.
bool KioskBackdrop::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate && !m_closing)
        QTimer::singleShot(300, this, &KioskBackdrop::takeTheKeyboardBack);
    return QWidget::event(event);
}

void KioskBackdrop::takeTheKeyboardBack()
{
    if (m_closing || QApplication::activeWindow() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return; // the kiosk, or a window of the station (the student search), has it
    raise();
    activateWindow();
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
    m_covers.clear();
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

std::unique_ptr<KioskBackdrop> show(QWidget *window, QScreen *gate)
{
    auto backdrop = std::make_unique<KioskBackdrop>(window);
    window->show();
    backdrop->showOn(gate ? gate : window->screen());
    return backdrop;
}

QScreen *screenNamed(const QString &choice, QString *known)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (choice.isEmpty())
        return QGuiApplication::primaryScreen();
    bool number = false;
    const int n = choice.toInt(&number);
    if (number && n >= 1 && n <= screens.size())
        return screens.at(n - 1);
    for (QScreen *screen : screens)
        if (screen->name() == choice)
            return screen;
    if (known) {
        QStringList names;
        for (int i = 0; i < screens.size(); ++i)
            names << QStringLiteral("%1 (%2)").arg(i + 1).arg(screens.at(i)->name());
        *known = names.join(QStringLiteral(", "));
    }
    return nullptr;
}

} // namespace Kiosk

} // namespace Station
