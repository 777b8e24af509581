#include "groupinvoicingkeys.h"

#include "gui/workflow/copydialog.h"

#include <QApplication>
#include <QTableWidget>
#include <QtTest>

namespace GroupInvoicingKeys {

QWidget *chooseFirstCustomers(CopyDialog *dialog, int count)
{
    auto *available = dialog->findChild<QTableWidget *>(QStringLiteral("availableTableWidget"));
    available->setFocus();
    for (int customer = 0; customer < count; ++customer) {
        available->setCurrentCell(0, 0);
        QTest::keyClick(available, Qt::Key_Return);
    }
    QTest::keyClick(available, Qt::Key_Tab);
    return QApplication::focusWidget();
}

} // namespace GroupInvoicingKeys
