#include "widgets/prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

void DialogPrompter::showError(QWidget *parent, const QString &message)
{
    QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), message);
}

QString DialogPrompter::chooseFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

bool DialogPrompter::confirm(QWidget *parent, const QString &question)
{
    return QMessageBox::question(parent, QGuiApplication::applicationDisplayName(), question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

namespace {

// While a question beside a scanner is open: the keys typed into it go to the scan box instead
// (digits, letters, Enter, Tab: a card), Escape is No, and no key presses a button.
class KeysToScanBox : public QObject
{
public:
    KeysToScanBox(QMessageBox *box, QWidget *scanBox) : m_box(box), m_scanBox(scanBox) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease &&
            event->type() != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != m_box)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape)
            return false; // the question's own way out: No
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // no shortcut or mnemonic answers for a scanner
            return true;
        }
        if (event->type() == QEvent::KeyPress && m_scanBox) {
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                           ushort(key->count()));
            QCoreApplication::sendEvent(m_scanBox, &copy);
        }
        return true;
    }

private:
    QMessageBox *m_box;
    QPointer<QWidget> m_scanBox;
};

} // namespace

bool DialogPrompter::confirmBesideScanner(QWidget *parent, const QString &question, QWidget *scanBox)
{
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), question, QMessageBox::NoButton,
                    parent);
    QPushButton *yes = box.addButton(QMessageBox::Yes);
    QPushButton *no = box.addButton(QMessageBox::No);
    // neither button takes the keyboard: Enter or a space from a scanner presses nothing
    for (QPushButton *button : {yes, no}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    box.setEscapeButton(no);
    KeysToScanBox forward(&box, scanBox);
    qApp->installEventFilter(&forward);
    box.exec();
    qApp->removeEventFilter(&forward);
    return box.clickedButton() == yes;
}

void DialogPrompter::showInformation(QWidget *parent, const QString &message)
{
    QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), message);
}
