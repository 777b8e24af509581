/*
 * Seeds a shared ShotCompany with nine customers, an invoice to the first of them, three customer
 * groups and copy settings. It then captures the group-invoicing copy dialog after three rows are
 * selected and the select button is pressed, and the reference number dialog filled in by hand.
 * initTestCase runs before both slots and fills m_source, the invoice the copy dialog gets as its
 * source.
 */
#include "core/invoice.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/qttranslation.h"
#include "gui/workflow/copydialog.h"
#include "gui/workflow/referencenumberdialog.h"
#include "tests/gui/support/shotcompany.h"

#include <QDir>
#include <QScreen>
#include <QTableWidget>
#include <QTranslator>
#include <QToolButton>
#include <QtTest>

// The group-invoicing and the reference number dialogs on a real X server
// (run under xvfb-run), saved as build artefacts for a person to look at.
class ShotGroupInvoicing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copyDialog();
    void referenceNumberDialog();

private:
    ShotCompany m_shot;
    Invoice m_source;
};

void ShotGroupInvoicing::initTestCase()
{
    QVERIFY(m_shot.open());
    std::unique_ptr<Query> query(m_shot.registry.database()->query());
    const QStringList names{"Kahvila Aamukaste", "Rakennus Oy Virtanen", "Tmi Laaksonen", "Meriharju Ky",
                            "Asunto Oy Koivukuja 3", "Huoltoliike Nieminen", "Kiinteistö Oy Rantala",
                            "Tilitoimisto Salonen", "Puutarha Lehtonen"};
    QList<int> ids;
    for (const QString &name : names)
        ids << TestCompany::addCustomer(query.get(), name);
    QVERIFY(m_shot.registry.fetchCustomers(query.get()));
    const int sourceId =
        TestCompany::addInvoice(query.get(), 112, ids.at(0), QDate::currentDate(), QDate::currentDate().addDays(14),
                                18600, 18600);
    QVERIFY(query->fetchInvoiceDetails(sourceId) && query->next());
    query->invoiceDetails(&m_source);

    Settings *settings = m_shot.registry.settings();
    const QStringList groups{"Isännöinti", "Kuukausihuolto", "Vuosisopimukset"};
    // Group i holds the single customer ids.at(i + 1). For example, i = 0 stores "Isännöinti" with
    // the id of Rakennus Oy Virtanen, and i = 2 stores "Vuosisopimukset" with the id of Meriharju
    // Ky.
    for (int i = 0; i < groups.size(); ++i) {
        settings->setProperty(QStringLiteral("groups/%1/name").arg(i), groups.at(i));
        settings->setProperty(QStringLiteral("groups/%1/customers").arg(i), QString::number(ids.at(i + 1)));
    }
    settings->setProperty(QStringLiteral("copy/firstId"), 5);
    settings->setProperty(QStringLiteral("copy/lastId"), 7);
    settings->setProperty(QStringLiteral("copy/invoiceIds"), QStringLiteral("5,6,7"));
    // Only OrderIdentifier is listed here, while the invoice in referenceNumberDialog carries
    // DeliveryTermsText as well.
    settings->setProperty(QStringLiteral("invoiceAttributes/keys"), QStringLiteral("OrderIdentifier"));
}


void ShotGroupInvoicing::copyDialog()
{
    // These calls all come before show, so the tables are filled by the time of the grab.
    CopyDialog dialog(&m_shot.registry);
    dialog.setSourceInvoice(&m_source);
    dialog.loadGroups();
    dialog.populateLists();
    auto *available = dialog.findChild<QTableWidget *>(QStringLiteral("availableTableWidget"));
    // Rows 1, 3 and 4 of the available table are added to the selection as whole rows, and the
    // select button is then clicked while they are selected.
    for (int row : {1, 3, 4})
        available->selectionModel()->select(available->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialog.findChild<QToolButton *>(QStringLiteral("selectToolButton"))->click();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(ShotCompany::save(&dialog, QStringLiteral("copydialog.png")));
    dialog.reject();
}

void ShotGroupInvoicing::referenceNumberDialog()
{
    ReferenceNumberDialog dialog(&m_shot.registry);
    // Both numbers get a check digit appended by Invoice before they reach the dialog, and the
    // third value is left empty.
    dialog.setReferenceNumbers(Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("11200")),
                               Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("1000234")), QString());
    dialog.setReferenceNumberMode(0);
    dialog.setNoticeText1(QStringLiteral("Kiitos tilauksesta!\n\nOstaja verovelvollinen, AVL 8c §"));
    dialog.setNoticeText2(QStringLiteral("Huoltosopimus 1/2027"));
    dialog.setVatFree(true);
    Invoice invoice;
    invoice.setProperty(QStringLiteral("attributes/OrderIdentifier"), QStringLiteral("T-2027-014"));
    invoice.setProperty(QStringLiteral("attributes/DeliveryTermsText"), QStringLiteral("Toimitus kotiin"));
    // A local invoice supplies only the two attribute properties to attributesFromInvoice; nothing
    // else in it is set.
    dialog.attributesFromInvoice(&invoice);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(ShotCompany::save(&dialog, QStringLiteral("referencenumberdialog.png")));
    dialog.reject();
}

QTEST_MAIN(ShotGroupInvoicing)
#include "shot_groupinvoicing.moc"
