#ifndef NORVELA_GROUPINVOICINGKEYS_H
#define NORVELA_GROUPINVOICINGKEYS_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class CopyDialog;

// A user in the group-invoicing window, by keys. Once the window is the
// modal window, the user moves the first available customers to the chosen
// ones by Return, leaves the table by Tab and presses Return there, which
// outside the tables is OK. The keys go to the widget with the focus in the
// window, not to QApplication::focusWidget(): on a busy machine the window
// system makes the window the active one long after it is shown, and until
// then that is a widget of the window below it.
class GroupInvoicingKeys : public QObject
{
    Q_OBJECT

public:
    using Starting = std::function<void(CopyDialog *dialog)>;

    // starting runs once the window is there, before the first key.
    explicit GroupInvoicingKeys(int customers, const Starting &starting = nullptr, QObject *parent = nullptr);

    // Whether the window came and was answered by the keys; when Tab left
    // the focus where Return does not mean OK, the window is closed by
    // force instead, so that the test fails rather than hangs.
    bool sawWindow() const { return m_saw; }
    bool pressedOk() const { return m_pressedOk; }
    // The object name of the widget that Return went to.
    QString okReceiver() const { return m_okReceiver; }

private:
    void poll();

    int m_customers;
    Starting m_starting;
    QTimer m_timer;
    bool m_saw = false;
    bool m_pressedOk = false;
    QString m_okReceiver;
};

#endif
