/*
 * Drives the customer picker CustomerDialog and its CustomerTableModel against a Registry that
 * init() rebuilds before every test, with six active customers and one deleted one fed through
 * copyCustomersFrom. The table model lists the active customers in registry order, while the
 * dialog's table shows them sorted by number and filtered by the search phrase. The tests read the
 * shown numbers, the selected id and the OK button's state after each search, key press or click.
 * Editing goes through SettingsDialogLauncher: tests install lambdas in its place, and cleanup()
 * removes them again.
 */
#include "core/customer.h"
#include "db/registry.h"
#include "gui/widgets/customerdialog.h"
#include "gui/widgets/customertablemodel.h"
#include "gui/widgets/settingsdialoglauncher.h"

#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

// The customer picker and its table model, on customers put straight into
// the registry's cache.
class TestCustomerDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tableModel();
    void noCustomers();
    void form();
    void search_data();
    void search();
    void noMatchThenErase();
    void arrowKeysKeepTheFocusInTheSearchField();
    void returnAccepts();
    void doubleClickAccepts();
    void searchPhraseSelectedWhenShown();
    void editCustomersAccepted();
    void editCustomersCancelled();

private:
    // Each text "number|name" becomes an active customer with the id
    // 100 + its position; "-number|name" a deleted one.
    void setCustomers(const QStringList &customers);
    QList<int> shownNumbers(const CustomerDialog &dialog) const;
    static QTableView *table(const CustomerDialog &dialog);
    static QLineEdit *searchField(const CustomerDialog &dialog);
    static QPushButton *okButton(const CustomerDialog &dialog);

    // Replaced in init() and destroyed in cleanup(), so no test sees another test's customers.
    std::unique_ptr<Registry> m_registry;
};

void TestCustomerDialog::initTestCase()
{
    // The expected window title, label and header texts below are the Finnish ones, so the default
    // locale is set once for the whole run.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestCustomerDialog::init()
{
    m_registry = std::make_unique<Registry>();
    // Ids follow position: 12 → 100, 5 → 101, 112 → 102, 120 → 103, 7 → 104, 3 → 105, and the
    // deleted 121 → 106. The tests below rely on this mapping.
    setCustomers({"12|Kahvila Aamukaste", "5|Acme Oy", "112|Rakennus Oy Virtanen", "120|Tmi Laaksonen",
                  "7|Asunto Oy Kaari 12", "3|Meriharju Ky", "-121|Poistettu 12 Oy"});
}

void TestCustomerDialog::cleanup()
{
    // Installing an empty Function removes any launcher a test installed, so the next test's
    // dialogs again find no settings dialog to open, as form() expects.
    SettingsDialogLauncher::install(SettingsDialogLauncher::Function());
    m_registry.reset();
}

void TestCustomerDialog::setCustomers(const QStringList &customers)
{
    QList<Customer *> active;
    QList<Customer *> deleted;
    int position = 0;
    for (const QString &text : customers) {
        auto *customer = new Customer;
        // Deleted entries count too, so a deleted customer still takes up an id.
        customer->id = 100 + position++;
        // toInt keeps the sign, so "-121" parses to -121; the branch below flips it back to 121
        // and sets the deleted flag.
        customer->number = text.section(QLatin1Char('|'), 0, 0).toInt();
        customer->name = text.section(QLatin1Char('|'), 1);
        if (customer->number < 0) {
            customer->number = -customer->number;
            customer->deleted = true;
            deleted << customer;
        } else {
            active << customer;
        }
    }
    // Active and deleted customers reach the registry as separate lists.
    m_registry->copyCustomersFrom(&active, &deleted);
}

QList<int> TestCustomerDialog::shownNumbers(const CustomerDialog &dialog) const
{
    QList<int> numbers;
    // Reads column 0 of the model the view is given, so the numbers come in the order and
    // filtering the dialog shows, not in registry order.
    const QAbstractItemModel *model = table(dialog)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        numbers << model->index(row, 0).data().toInt();
    return numbers;
}

QTableView *TestCustomerDialog::table(const CustomerDialog &dialog)
{
    return dialog.findChild<QTableView *>(QStringLiteral("tableView"));
}

QLineEdit *TestCustomerDialog::searchField(const CustomerDialog &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
}

QPushButton *TestCustomerDialog::okButton(const CustomerDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
}

void TestCustomerDialog::tableModel()
{
    CustomerTableModel model(m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Six rows: the deleted customer 121 is left out of the model.
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.columnCount(), 2);
    // Row 1 holds Acme Oy, number 5, because the model keeps registry order, where "5|Acme Oy"
    // came second; this differs from the dialog's number order.
    QCOMPARE(model.index(1, 0).data(), QVariant(5));
    QCOMPARE(model.index(1, 1).data(), QVariant(QStringLiteral("Acme Oy")));
    // SearchTextRole and Qt::UserRole both give the number run together with the name, "5" + "Acme
    // Oy". This is the text that a phrase such as "5acme" finds in search().
    QCOMPARE(model.index(1, 0).data(CustomerTableModel::SearchTextRole).toString(), QStringLiteral("5Acme Oy"));
    QCOMPARE(model.index(1, 1).data(Qt::UserRole).toString(), QStringLiteral("5Acme Oy"));
    // The model is read-only: it gives no edit data and no editable flag.
    QVERIFY(!model.index(1, 1).data(Qt::EditRole).isValid());
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nro"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nimi"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    // indexOfCustomer maps a customer id to its model row. Id 102 (number 112) is row 2. The
    // deleted 106, the invalid -1 and the unknown 999 all give -1.
    QCOMPARE(model.indexOfCustomer(102), 2);
    QCOMPARE(model.indexOfCustomer(106), -1); // deleted
    QCOMPARE(model.indexOfCustomer(-1), -1);
    QCOMPARE(model.indexOfCustomer(999), -1);
}

void TestCustomerDialog::noCustomers()
{
    setCustomers({});
    CustomerDialog dialog(m_registry.get());
    // With an empty registry even an empty search selects nothing, so OK stays disabled and the
    // selected id is -1.
    QCOMPARE(table(dialog)->model()->rowCount(), 0);
    dialog.searchCustomer(QString());
    QVERIFY(!okButton(dialog)->isEnabled());
    QCOMPARE(dialog.selectedCustomerId(), -1);
}

void TestCustomerDialog::form()
{
    CustomerDialog dialog(m_registry.get());
    QCOMPARE(dialog.objectName(), QStringLiteral("CustomerDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Asiakkaan valinta"));
    // The ampersand marks the mnemonic letter.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("searchLabel"))->text(), QStringLiteral("Ha&ku:"));
    auto *edit = dialog.findChild<QPushButton *>(QStringLiteral("editPushButton"));
    QCOMPARE(edit->text(), QStringLiteral("&Muokkaa"));
    // Without a settings dialog to open, editing is not offered.
    QVERIFY(!edit->isEnabled());
    // Nothing is selected before the first search, so OK starts disabled.
    QVERIFY(!okButton(dialog)->isEnabled());
    // In number order at first.
    QCOMPARE(shownNumbers(dialog), (QList<int>{3, 5, 7, 12, 112, 120}));
    QCOMPARE(table(dialog)->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nimi"));

    // A language change sets the texts again.
    dialog.setWindowTitle(QStringLiteral("x"));
    edit->setText(QStringLiteral("x"));
    // Sending LanguageChange by hand makes the dialog set its texts again, overwriting the "x"
    // values set just before.
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &languageChange);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Asiakkaan valinta"));
    QCOMPARE(edit->text(), QStringLiteral("&Muokkaa"));

    SettingsDialogLauncher::install([](const SettingsDialogLauncher::Request &) {
        return SettingsDialogLauncher::Result();
    });
    // Only a dialog built after install() is checked, with a launcher that just returns a default
    // Result.
    CustomerDialog withSettings(m_registry.get());
    QVERIFY(withSettings.findChild<QPushButton *>(QStringLiteral("editPushButton"))->isEnabled());
}

void TestCustomerDialog::search_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("selectedId");

    // "12" matches numbers 12, 112 and 120 and the name "Asunto Oy Kaari 12" (number 7), but not
    // the deleted "Poistettu 12 Oy". The first shown row, 7, has id 104 and is selected.
    QTest::newRow("12: numbers and names") << "12" << QList<int>{7, 12, 112, 120} << 104;
    QTest::newRow("number run together with the name") << "5acme" << QList<int>{5} << 101;
    // Matching ignores case: "OY" finds Acme Oy, Asunto Oy and Rakennus Oy, and the first by
    // number, 5 (id 101), is selected.
    QTest::newRow("name, any case") << "OY" << QList<int>{5, 7, 112} << 101;
    // With an empty phrase all six stay, and the lowest number, 3 (id 105), is selected.
    QTest::newRow("empty keeps all") << "" << QList<int>{3, 5, 7, 12, 112, 120} << 105;
    QTest::newRow("no match") << "zzz" << QList<int>{} << -1;
}

void TestCustomerDialog::search()
{
    QFETCH(QString, phrase);
    QFETCH(QList<int>, numbers);
    QFETCH(int, selectedId);

    CustomerDialog dialog(m_registry.get());
    dialog.searchCustomer(phrase);
    // searchCustomer also puts the phrase into the search field.
    QCOMPARE(searchField(dialog)->text(), phrase);
    QCOMPARE(shownNumbers(dialog), numbers);
    QCOMPARE(dialog.selectedCustomerId(), selectedId);
    // OK is enabled exactly when some customer is selected.
    QCOMPARE(okButton(dialog)->isEnabled(), selectedId >= 0);
    // After a search, the selected row is always the first one.
    if (selectedId >= 0)
        QCOMPARE(table(dialog)->selectionModel()->selectedRows().value(0).row(), 0);
}

void TestCustomerDialog::noMatchThenErase()
{
    CustomerDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY(searchField(dialog)->hasFocus());

    // "11" leaves only 112 (id 102), which is selected as the only row.
    QTest::keyClicks(searchField(dialog), QStringLiteral("11"));
    QCOMPARE(shownNumbers(dialog), (QList<int>{112}));
    QCOMPARE(dialog.selectedCustomerId(), 102);
    QVERIFY(okButton(dialog)->isEnabled());

    // "119" matches nothing, which clears the selection and disables OK.
    QTest::keyClicks(searchField(dialog), QStringLiteral("9"));
    QCOMPARE(shownNumbers(dialog), QList<int>());
    QCOMPARE(dialog.selectedCustomerId(), -1);
    QVERIFY(!okButton(dialog)->isEnabled());

    // Erasing: "11" lists 112 again and selects it as the first row; it
    // stays selected while more customers come back.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(searchField(dialog), Qt::Key_Backspace);
    QCOMPARE(shownNumbers(dialog).size(), 6);
    QCOMPARE(dialog.selectedCustomerId(), 102);
    QVERIFY(okButton(dialog)->isEnabled());

    // Down in the search field moves the table selection one row, from 112 to 120 (id 103).
    QTest::keyClick(searchField(dialog), Qt::Key_Down);
    QCOMPARE(dialog.selectedCustomerId(), 103);
    QTest::keyClicks(searchField(dialog), QStringLiteral("o"));
    // Typing "o" keeps 5, 7, 112 and 120 ("Laaksonen" has an o). The selected 120 survives the
    // filter and now sits in row 3.
    QCOMPARE(shownNumbers(dialog), (QList<int>{5, 7, 112, 120}));
    QCOMPARE(dialog.selectedCustomerId(), 103);
    QCOMPARE(table(dialog)->selectionModel()->selectedRows().value(0).row(), 3);
}

void TestCustomerDialog::arrowKeysKeepTheFocusInTheSearchField()
{
    CustomerDialog dialog(m_registry.get());
    // Searching before show: "1" lists 7, 12, 112 and 120 and selects row 0, number 7 (id 104).
    dialog.searchCustomer(QStringLiteral("1"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY(searchField(dialog)->hasFocus());
    QCOMPARE(shownNumbers(dialog), (QList<int>{7, 12, 112, 120}));
    QCOMPARE(dialog.selectedCustomerId(), 104);

    // Two Downs reach row 2, number 112 (id 102), and one Up returns to row 1, number 12 (id 100).
    // Only the table's current row moves; the search text, the focus and the cursor position stay
    // as they were.
    QTest::keyClick(searchField(dialog), Qt::Key_Down);
    QTest::keyClick(searchField(dialog), Qt::Key_Down);
    QCOMPARE(table(dialog)->currentIndex().row(), 2);
    QCOMPARE(dialog.selectedCustomerId(), 102);
    QTest::keyClick(searchField(dialog), Qt::Key_Up);
    QCOMPARE(dialog.selectedCustomerId(), 100);
    QVERIFY(searchField(dialog)->hasFocus());
    QCOMPARE(searchField(dialog)->text(), QStringLiteral("1"));
    QCOMPARE(searchField(dialog)->cursorPosition(), 1);
}

void TestCustomerDialog::returnAccepts()
{
    CustomerDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY(searchField(dialog)->hasFocus());

    // Nothing selected: Return does not accept.
    QTest::keyClicks(searchField(dialog), QStringLiteral("zzz"));
    // Return with nothing selected leaves the dialog open.
    QTest::keyClick(searchField(dialog), Qt::Key_Return);
    QVERIFY(dialog.isVisible());

    searchField(dialog)->clear();
    // "laak" finds only Tmi Laaksonen, so Return accepts it with id 103.
    QTest::keyClicks(searchField(dialog), QStringLiteral("laak"));
    QTest::keyClick(searchField(dialog), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedCustomerId(), 103);
}

void TestCustomerDialog::doubleClickAccepts()
{
    CustomerDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableView *view = table(dialog);
    // In number order, row 2 is customer 7 (id 104); column 1 is its name cell.
    const QModelIndex third = view->model()->index(2, 1);
    const QPoint point = view->visualRect(third).center();
    // A double click is preceded by the click that selects the row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedCustomerId(), 104);
}

void TestCustomerDialog::searchPhraseSelectedWhenShown()
{
    CustomerDialog dialog(m_registry.get());
    dialog.searchCustomer(QStringLiteral("Kaari"));
    // Called before show; the phrase is found selected once the dialog is active.
    dialog.selectSearchPhrase();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY(searchField(dialog)->hasFocus());
    // QTRY_ retries until the event loop has delivered both the focus and the selection.
    QTRY_COMPARE(searchField(dialog)->selectedText(), QStringLiteral("Kaari"));
    QCOMPARE(shownNumbers(dialog), QList<int>{7});
    // Typing replaces the selected phrase.
    QTest::keyClicks(searchField(dialog), QStringLiteral("3"));
    QCOMPARE(searchField(dialog)->text(), QStringLiteral("3"));
    QCOMPARE(shownNumbers(dialog), QList<int>{3});
}

void TestCustomerDialog::editCustomersAccepted()
{
    QList<SettingsDialogLauncher::Request> requests;
    // Records each request, swaps in a customer list that adds customer 8 at id 106, and reports
    // acceptance with that id selected.
    SettingsDialogLauncher::install([&](const SettingsDialogLauncher::Request &request) {
        requests << request;
        // The settings dialog stores the edits and hands them to the registry.
        setCustomers({"12|Kahvila Aamukaste", "5|Acme Oy", "112|Rakennus Oy Virtanen", "120|Tmi Laaksonen",
                       "7|Asunto Oy Kaari 12", "3|Meriharju Ky", "8|Uusi Asiakas Oy"});
        SettingsDialogLauncher::Result result;
        result.accepted = true;
        result.selectedId = 106;
        return result;
    });
    CustomerDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.searchCustomer(QStringLiteral("Tmi"));
    // searchCustomer("Tmi") selected 103 first, so the request carries that customer's row.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("editPushButton")), Qt::LeftButton);

    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().tab, SettingsDialogLauncher::CustomersTab);
    QCOMPARE(requests.first().parent, &dialog);
    QCOMPARE(requests.first().registry, m_registry.get());
    QCOMPARE(requests.first().selectedCustomerRow, 3); // 120 Tmi Laaksonen in the registry's order
    // After an accepted edit, the picker clears the search, lists all seven active customers,
    // selects the id the launcher returned and moves the focus to the table.
    QVERIFY(searchField(dialog)->text().isEmpty());
    QCOMPARE(shownNumbers(dialog), (QList<int>{3, 5, 7, 8, 12, 112, 120}));
    QCOMPARE(dialog.selectedCustomerId(), 106);
    QCOMPARE(table(dialog)->selectionModel()->selectedRows().size(), 1);
    QTRY_VERIFY(table(dialog)->hasFocus());
}

void TestCustomerDialog::editCustomersCancelled()
{
    // Cancels the edit by returning accepted as false and passing back the row it was given.
    SettingsDialogLauncher::install([&](const SettingsDialogLauncher::Request &request) {
        // Nothing selected in the picker: no row to show.
        return SettingsDialogLauncher::Result{false, request.selectedCustomerRow};
    });
    CustomerDialog dialog(m_registry.get());
    dialog.searchCustomer(QStringLiteral("zzz"));
    // Called directly rather than through the button. After a cancelled edit, the phrase "zzz" and
    // the empty list stay as they were.
    dialog.editCustomers();
    QCOMPARE(searchField(dialog)->text(), QStringLiteral("zzz"));
    QCOMPARE(shownNumbers(dialog), QList<int>());
}

QTEST_MAIN(TestCustomerDialog)
#include "tst_customerdialog.moc"
