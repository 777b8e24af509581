/*
 * Tests the product picker dialog: its generated form on its own, mnemonics, Tab order, the table
 * and the category tree, best-match selection while typing, the ways of accepting, saving and
 * restoring settings, and the edit button. Before every test, init makes a fresh temporary folder,
 * points HOME at it, and builds a new Registry loading a settings file from that folder. It then
 * fills the registry with seven products through setProducts. Tests that use the edit button
 * install a SettingsDialogLauncher function in place of a real settings dialog, and cleanup clears
 * it again. The helpers read widgets by object name and read the views' models, so tests compare
 * what the user sees rather than the dialog's internals.
 */
#include "core/product.h"
#include "db/registry.h"
#include "gui/widgets/productdialog.h"
#include "gui/widgets/producttablemodel.h"
#include "gui/widgets/producttreemodel.h"
#include "gui/widgets/settingsdialoglauncher.h"
#include "gui/widgets/ui_productdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

// The product picker and its form, on products put straight into the
// registry's cache and a settings file of the test's own.
class TestProductDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before every test function, so each test starts from the same seven
    // products and an empty settings file.
    void init();
    // Runs after every test function, including one that failed.
    void cleanup();
    void form();
    void formShortcuts();
    // Each row added here runs tabCycle once, with its columns read back by QFETCH.
    void tabCycle_data();
    void tabCycle();
    void firstOpening();
    void treeView();
    void bestMatch_data();
    void bestMatch();
    void categoryRowGivesNoProduct();
    void arrowKeysKeepTheFocusInTheSearchField();
    void returnAndDoubleClickAccept();
    void settingsWrittenAndRestored();
    void editProducts_data();
    void editProducts();

private:
    // Each text "number|name|category" becomes a product with the id
    // 10 + its position.
    void setProducts(const QStringList &products);
    // Flattens the tree into lines: "[category]" for each top-level row, with " collapsed" added
    // when it is not expanded, followed by the number of each product under it.
    static QStringList treeTexts(const ProductDialog &dialog);
    // Numbers in column 0 of the table's model, in the order the view's model gives them, so after
    // filtering and sorting.
    static QStringList tableNumbers(const ProductDialog &dialog);
    // Non-static because it looks the product up in m_registry; "-" stands for no selection so
    // that data rows can name it.
    QString selectedNumber(const ProductDialog &dialog) const;
    template<typename T>
    static T *child(const QObject &dialog, const char *name)
    {
        // findChild searches all descendants by object name and gives null when none matches;
        // callers use the result directly, so the names must match the form's.
        return dialog.findChild<T *>(QLatin1String(name));
    }
    // The OK button is found through its standard role in buttonBox rather than by a name.
    static QPushButton *okButton(const QObject &dialog);
    // The next widget that Tab moves to from the widget, leaving aside the
    // widget's own children.
    static QWidget *nextOutside(QWidget *widget);

    // Made again for each test; it is both HOME and the place of norvela.conf, so nothing a test
    // writes reaches another test.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Registry> m_registry;
};

void TestProductDialog::initTestCase()
{
    // Fixes the default locale once for the whole run, before any dialog exists, so
    // locale-dependent results do not follow the machine running the tests.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestProductDialog::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Anything resolved under the home folder then lands in this test's folder too.
    QVERIFY(qputenv("HOME", m_folder->path().toLocal8Bit()));
    m_registry = std::make_unique<Registry>();
    // settingsWrittenAndRestored opens this same file again with a second Registry to act as a
    // later start.
    m_registry->loadSettings(m_folder->filePath(QStringLiteral("norvela.conf")));
    // Ids run from 10 (A10) to 16 (30): 10 is id 12, 7 is id 13, 20 is id 14 and 5 is id 15.
    // Kiinnikkeet holds three products, Maalit two, and 20 and 30 have no category.
    setProducts({"A10|Ruuvi 4 x 30|Kiinnikkeet", "100|Naula 100 mm|Kiinnikkeet", "10|Mutteri M10|Kiinnikkeet",
                 "7|Pensseli|Maalit", "20|Sahanterä|", "5|Kattomaali|Maalit", "30|Asennustyö|"});
}

void TestProductDialog::cleanup()
{
    // A default Function replaces any launcher lambda. editProducts captures locals by reference,
    // so this keeps the lambda from outliving its test.
    SettingsDialogLauncher::install(SettingsDialogLauncher::Function());
    // The registry goes first, while the folder holding its settings file still exists.
    m_registry.reset();
    m_folder.reset();
}

void TestProductDialog::setProducts(const QStringList &products)
{
    QList<Product *> list;
    for (const QString &text : products) {
        const QStringList parts = text.split(QLatin1Char('|'));
        auto *product = new Product;
        // The id is taken before the append, so the first text gets 10 and the eighth gets 17, as
        // editProducts counts on.
        product->id = 10 + list.size();
        product->number = parts.value(0);
        product->name = parts.value(1);
        // QStringList::value gives an empty string for a missing part, so "20|Sahanterä|" and
        // "30|Asennustyö|" have an empty category.
        product->category = parts.value(2);
        list << product;
    }
    m_registry->copyProducts(list);
}

QStringList TestProductDialog::treeTexts(const ProductDialog &dialog)
{
    const QTreeView *view = child<QTreeView>(dialog, "treeView");
    const QAbstractItemModel *model = view->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex category = model->index(row, 0);
        // The category's name is read from column 1, but whether it is expanded is checked on its
        // column-0 index.
        texts << QLatin1Char('[') + model->index(row, 1).data().toString()
                     + (view->isExpanded(category) ? QLatin1String("]") : QLatin1String("] collapsed"));
        for (int productRow = 0; productRow < model->rowCount(category); ++productRow)
            texts << model->index(productRow, 0, category).data().toString();
    }
    return texts;
}

QStringList TestProductDialog::tableNumbers(const ProductDialog &dialog)
{
    const QAbstractItemModel *model = child<QTableView>(dialog, "tableView")->model();
    QStringList numbers;
    for (int row = 0; row < model->rowCount(); ++row)
        numbers << model->index(row, 0).data().toString();
    return numbers;
}

QString TestProductDialog::selectedNumber(const ProductDialog &dialog) const
{
    const int index = dialog.selectedProductIndex();
    return index < 0 ? QStringLiteral("-") : m_registry->product(index)->number;
}

QPushButton *TestProductDialog::okButton(const QObject &dialog)
{
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
}

QWidget *TestProductDialog::nextOutside(QWidget *widget)
{
    QWidget *next = widget->nextInFocusChain();
    // Skips the widget's own descendants and widgets that Tab cannot reach. If the walk comes back
    // round to the widget, the widget itself is returned.
    while (next != widget && (widget->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus)))
        next = next->nextInFocusChain();
    return next;
}

void TestProductDialog::form()
{
    // Only the generated form is tested here, on a plain QDialog with none of ProductDialog's
    // logic.
    QDialog dialog;
    Ui_ProductDialog ui;
    ui.setupUi(&dialog);
    QCOMPARE(dialog.objectName(), QStringLiteral("ProductDialog"));
    QCOMPARE(dialog.size(), QSize(549, 390));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tuotteen valinta"));
    QCOMPARE(ui.searchLabel->text(), QStringLiteral("&Haku:"));
    QCOMPARE(ui.searchLabel->buddy(), ui.searchLineEdit);
    QCOMPARE(ui.editPushButton->text(), QStringLiteral("&Muokkaa"));
    QCOMPARE(ui.treeViewCheckBox->text(), QStringLiteral("Tuote&ryhmittäin"));
    // Before a dialog restores the saved choice, the tree page is shown
    // while the box is unticked.
    QCOMPARE(ui.stackedWidget->currentIndex(), 1);
    QVERIFY(!ui.treeViewCheckBox->isChecked());
    QCOMPARE(ui.tableView->parentWidget(), ui.page);
    QCOMPARE(ui.treeView->parentWidget(), ui.page_2);
    // In the form's Tab order the table leads to the search field and the search field to OK. The
    // checks in tabCycle rest on this order.
    QCOMPARE(nextOutside(ui.tableView), ui.searchLineEdit);
    QWidget *afterSearch = nextOutside(ui.searchLineEdit);
    QCOMPARE(afterSearch, ui.buttonBox->button(QDialogButtonBox::Ok));
    QCOMPARE(ui.tableView->horizontalHeader()->defaultSectionSize(), 60);
    QCOMPARE(ui.treeView->header()->defaultSectionSize(), 80);
    QVERIFY(ui.tableView->isSortingEnabled() && ui.treeView->isSortingEnabled());
    QVERIFY(!ui.tableView->verticalHeader()->isVisible());

    // Cancel rejects through the form's own connection; OK is left to the
    // dialog.
    dialog.show();
    // A bare form does not close on OK, which shows that accepting is not wired in the form.
    ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QVERIFY(dialog.isVisible());
    ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestProductDialog::formShortcuts()
{
    // A launcher that returns a default Result, which the cancelled case of editProducts shows
    // counts as not accepted, so pressing the edit button opens no real dialog.
    SettingsDialogLauncher::install([](const SettingsDialogLauncher::Request &) {
        return SettingsDialogLauncher::Result();
    });
    ProductDialog dialog(m_registry.get());
    QSignalSpy editRequests(child<QPushButton>(dialog, "editPushButton"), &QPushButton::clicked);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY(child<QLineEdit>(dialog, "searchLineEdit")->hasFocus());

    child<QTableView>(dialog, "tableView")->setFocus();
    // Alt+H is the mnemonic of "&Haku:", whose buddy is the search field, so focus jumps there
    // from the table.
    QTest::keyClick(&dialog, Qt::Key_H, Qt::AltModifier);
    QVERIFY(child<QLineEdit>(dialog, "searchLineEdit")->hasFocus());
    // Mnemonics click their buttons after a short animation.
    QTest::keyClick(&dialog, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(child<QCheckBox>(dialog, "treeViewCheckBox")->isChecked());
    // Ticking the box turns the stack to page 1, the tree page. firstOpening shows page 0 while
    // the box is unticked.
    QCOMPARE(child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(), 1);
    // Alt+M is the mnemonic of "&Muokkaa", the edit button.
    QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
    QTRY_COMPARE(editRequests.count(), 1);
    // Escape rejects the dialog, just as Cancel does.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestProductDialog::tabCycle_data()
{
    QTest::addColumn<bool>("grouped");
    // What is typed into the search field: "1" finds a product, "qq" none.
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("forward");
    QTest::addColumn<QString>("backwardStart");
    QTest::addColumn<QStringList>("backward");
    // The order is the table, the search field, OK, the tree, the edit
    // button, the grouping box and Cancel. Tab from the search field runs
    // through every enabled control of the shown page; the page not shown is
    // left out. The table keeps Tab for moving between its cells, so the walk
    // ends there.
    QTest::newRow("table") << false << "1"
                           << QStringList{"ok", "editPushButton", "treeViewCheckBox", "cancel", "tableView"}
                           << QStringLiteral("treeViewCheckBox")
                           << QStringList{"editPushButton", "ok", "searchLineEdit", "tableView"};
    QTest::newRow("tree") << true << "1"
                          << QStringList{"ok", "treeView", "editPushButton", "treeViewCheckBox", "cancel",
                                         "searchLineEdit"}
                          << QStringLiteral("searchLineEdit")
                          << QStringList{"cancel", "treeViewCheckBox", "editPushButton", "treeView", "ok",
                                         "searchLineEdit"};
    // With nothing selected OK is disabled and passed over.
    QTest::newRow("nothing found")
        << false << "qq" << QStringList{"editPushButton", "treeViewCheckBox", "cancel", "tableView"}
        << QStringLiteral("treeViewCheckBox") << QStringList{"editPushButton", "searchLineEdit", "tableView"};
}

void TestProductDialog::tabCycle()
{
    QFETCH(bool, grouped);
    QFETCH(QString, phrase);
    QFETCH(QStringList, forward);
    QFETCH(QString, backwardStart);
    QFETCH(QStringList, backward);
    SettingsDialogLauncher::install([](const SettingsDialogLauncher::Request &) {
        return SettingsDialogLauncher::Result();
    });
    ProductDialog dialog(m_registry.get());
    child<QCheckBox>(dialog, "treeViewCheckBox")->setChecked(grouped);
    // The phrase is set before show, so the first focus and the state of OK come from it.
    dialog.searchProduct(phrase);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY(child<QLineEdit>(dialog, "searchLineEdit")->hasFocus());
    // "1" matches products and so selects one, which enables OK; "qq" matches none.
    QCOMPARE(okButton(dialog)->isEnabled(), phrase == QLatin1String("1"));

    // Turns the focused widget into the names used in the data rows; the box's buttons are
    // recognised by role, and "none" means nothing has focus.
    const auto focusName = [&dialog]() {
        QWidget *focus = QApplication::focusWidget();
        const auto *buttons = child<QDialogButtonBox>(dialog, "buttonBox");
        if (focus == buttons->button(QDialogButtonBox::Ok))
            return QStringLiteral("ok");
        if (focus == buttons->button(QDialogButtonBox::Cancel))
            return QStringLiteral("cancel");
        return focus ? focus->objectName() : QStringLiteral("none");
    };
    QStringList visited;
    for (int step = 0; step < forward.size(); ++step) {
        // The key goes to whatever widget has focus now, as a real keypress would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focusName();
    }
    QCOMPARE(visited, forward);

    // backwardStart is an object name; TabFocusReason makes the focus look as if it came by
    // keyboard.
    child<QWidget>(dialog, backwardStart.toLatin1().constData())->setFocus(Qt::TabFocusReason);
    visited.clear();
    for (int step = 0; step < backward.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        visited << focusName();
    }
    QCOMPARE(visited, backward);
}

// With no saved settings: the table page, the box unticked, and OK as the default button but
// disabled, since nothing is selected yet.
void TestProductDialog::firstOpening()
{
    ProductDialog dialog(m_registry.get());
    QCOMPARE(dialog.objectName(), QStringLiteral("ProductDialog"));
    QCOMPARE(child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(), 0);
    QVERIFY(!child<QCheckBox>(dialog, "treeViewCheckBox")->isChecked());
    QVERIFY(!okButton(dialog)->isEnabled());
    QVERIFY(okButton(dialog)->isDefault());
    QVERIFY(!child<QPushButton>(dialog, "editPushButton")->isEnabled());
    SettingsDialogLauncher::install([](const SettingsDialogLauncher::Request &) {
        return SettingsDialogLauncher::Result();
    });
    dialog.show();
    // The edit button is disabled while hidden and enabled once the dialog is shown with a
    // launcher installed.
    QVERIFY(child<QPushButton>(dialog, "editPushButton")->isEnabled());
    dialog.hide();
    // Sorted ascending on column 0, numbers compare by value before text ones. Plain string order
    // would put "10" before "5" and "100" before "20".
    QCOMPARE(tableNumbers(dialog), (QStringList{"5", "7", "10", "20", "30", "100", "A10"}));
    const QHeaderView *header = child<QTableView>(dialog, "tableView")->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // An empty search selects nothing.
    QCOMPARE(dialog.selectedProductIndex(), -1);

    // A language change sets the texts again.
    dialog.setWindowTitle(QStringLiteral("x"));
    child<QCheckBox>(dialog, "treeViewCheckBox")->setText(QStringLiteral("x"));
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &languageChange);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tuotteen valinta"));
    QCOMPARE(child<QCheckBox>(dialog, "treeViewCheckBox")->text(), QStringLiteral("Tuote&ryhmittäin"));
}

void TestProductDialog::treeView()
{
    ProductDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // "0" keeps the five products whose number or name contains a 0; 5 (Kattomaali) and 7
    // (Pensseli) drop out.
    dialog.searchProduct(QStringLiteral("0"));
    QCOMPARE(tableNumbers(dialog), (QStringList{"10", "20", "30", "100", "A10"}));

    // A real click on the box switches to the tree page and shows the same phrase there.
    QTest::mouseClick(child<QCheckBox>(dialog, "treeViewCheckBox"), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(), 1);
    // The search text is applied to the tree; categories in text order,
    // all expanded, the products without one last.
    QCOMPARE(treeTexts(dialog), (QStringList{"[Kiinnikkeet]", "10", "100", "A10", "[(Ei tuoteryhmää)]", "20",
                                             "30"}));
    // No number or name starts with "0", and the tree selects its first product row, as in the
    // tree rows of bestMatch.
    QCOMPARE(selectedNumber(dialog), QStringLiteral("10"));

    dialog.searchProduct(QString());
    QCOMPARE(treeTexts(dialog), (QStringList{"[Kiinnikkeet]", "10", "100", "A10", "[Maalit]", "5", "7",
                                             "[(Ei tuoteryhmää)]", "20", "30"}));
    const QTreeView *tree = child<QTreeView>(dialog, "treeView");
    const QModelIndex category = tree->model()->index(0, 1);
    // Category rows are bold in column 1, where their name is.
    QVERIFY(category.data(Qt::FontRole).value<QFont>().bold());
    const int fontHeight = QFontMetrics(tree->font()).height();
    // Category rows are twice the font height and product rows one and a half times it, truncated:
    // with a 15-pixel font that is 30 and int(22.5) = 22.
    QCOMPARE(category.data(Qt::SizeHintRole).toSize(), QSize(100, fontHeight * 2));
    QCOMPARE(tree->model()->index(0, 1, tree->model()->index(0, 0)).data(Qt::SizeHintRole).toSize(),
             QSize(100, int(fontHeight * 1.5)));
    // The number column follows its row's height without laying its text out.
    const QModelIndex number = tree->model()->index(0, 0, tree->model()->index(0, 0));
    // Height checked on column 0 of a product row must equal the column-1 hint, while the width
    // still makes room for the text "10".
    QCOMPARE(tree->sizeHintForIndex(number).height(), int(fontHeight * 1.5));
    QVERIFY(tree->sizeHintForIndex(number).width() > QFontMetrics(tree->font()).horizontalAdvance(QStringLiteral("10")));
    QCOMPARE(tree->sizeHintForIndex(tree->model()->index(0, 0)).height(), fontHeight * 2);

    // The table kept its own phrase until it is shown again.
    QCOMPARE(tableNumbers(dialog), (QStringList{"10", "20", "30", "100", "A10"}));
    // Back on the table, the now-empty phrase is applied and all seven products show.
    QTest::mouseClick(child<QCheckBox>(dialog, "treeViewCheckBox"), Qt::LeftButton);
    QCOMPARE(tableNumbers(dialog).size(), 7);
}

void TestProductDialog::bestMatch_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("selected");

    // "10" must pick number 10 and not A10, although both contain it.
    QTest::newRow("table: 10, never A10") << false << "10" << "10";
    QTest::newRow("tree: 10, never A10") << true << "10" << "10";
    QTest::newRow("table: name prefix") << false << "mutt" << "10";
    QTest::newRow("tree: name prefix") << true << "kattom" << "5";
    // "maali" only occurs inside names (Kattomaali); the table then selects nothing, while the
    // tree in the next rows picks its first matching row.
    QTest::newRow("table: inside names only selects none") << false << "maali" << "-";
    // "ter" occurs inside Mutteri (10) and Sahanterä (20); 10 comes first in the tree.
    QTest::newRow("tree: inside names only selects the first") << true << "ter" << "10";
    QTest::newRow("table: no match") << false << "xyz" << "-";
    QTest::newRow("tree: no match") << true << "xyz" << "-";
}

void TestProductDialog::bestMatch()
{
    QFETCH(bool, grouped);
    QFETCH(QString, phrase);
    QFETCH(QString, selected);

    ProductDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    child<QCheckBox>(dialog, "treeViewCheckBox")->setChecked(grouped);
    QTRY_VERIFY(child<QLineEdit>(dialog, "searchLineEdit")->hasFocus());
    // Typed key by key, so the selection is worked out again after each character.
    QTest::keyClicks(child<QLineEdit>(dialog, "searchLineEdit"), phrase);
    QCOMPARE(selectedNumber(dialog), selected);
    if (selected != QLatin1String("-")) {
        QVERIFY(okButton(dialog)->isEnabled());
        // The cast gives both branches of the conditional one type.
        const QAbstractItemView *view = grouped ? static_cast<QAbstractItemView *>(child<QTreeView>(dialog, "treeView"))
                                                : child<QTableView>(dialog, "tableView");
        QCOMPARE(view->currentIndex().column(), 0);
        // Two indexes means both columns of the row are selected, not just the current cell.
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), 2); // the whole row
    }
}

void TestProductDialog::categoryRowGivesNoProduct()
{
    ProductDialog dialog(m_registry.get());
    child<QCheckBox>(dialog, "treeViewCheckBox")->setChecked(true);
    // Only Pensseli matches, so 7 is selected before the category row is made current.
    dialog.searchProduct(QStringLiteral("Pensseli"));
    QCOMPARE(selectedNumber(dialog), QStringLiteral("7"));
    QTreeView *tree = child<QTreeView>(dialog, "treeView");
    tree->setCurrentIndex(tree->model()->index(0, 0));
    QVERIFY(tree->selectionModel()->isRowSelected(0, QModelIndex()));
    // A selected category row maps to no product, so the index is -1 and selectedNumber would give
    // "-".
    QCOMPARE(dialog.selectedProductIndex(), -1);
}

void TestProductDialog::arrowKeysKeepTheFocusInTheSearchField()
{
    for (bool grouped : {false, true}) {
        ProductDialog dialog(m_registry.get());
        child<QCheckBox>(dialog, "treeViewCheckBox")->setChecked(grouped);
        // "1" matches 10, 100 and A10, which show in that order in both views.
        dialog.searchProduct(QStringLiteral("1"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit *search = child<QLineEdit>(dialog, "searchLineEdit");
        QTRY_VERIFY(search->hasFocus());
        QCOMPARE(selectedNumber(dialog), QStringLiteral("10"));
        // Up and Down in the search field move the selection through the results while focus and
        // text stay in the field.
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(selectedNumber(dialog), QStringLiteral("100"));
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(selectedNumber(dialog), QStringLiteral("A10"));
        QTest::keyClick(search, Qt::Key_Up);
        QCOMPARE(selectedNumber(dialog), QStringLiteral("100"));
        QVERIFY(search->hasFocus());
        QCOMPARE(search->text(), QStringLiteral("1"));
    }
}

void TestProductDialog::returnAndDoubleClickAccept()
{
    {
        ProductDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit *search = child<QLineEdit>(dialog, "searchLineEdit");
        QTRY_VERIFY(search->hasFocus());
        // Return does nothing until a product is selected.
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(dialog.isVisible()); // nothing selected yet
        // "saha" matches only Sahanterä, 20, which Return then accepts.
        QTest::keyClicks(search, QStringLiteral("saha"));
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The selection can still be read after the dialog closes.
        QCOMPARE(selectedNumber(dialog), QStringLiteral("20"));
    }
    {
        ProductDialog dialog(m_registry.get());
        child<QCheckBox>(dialog, "treeViewCheckBox")->setChecked(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTreeView *tree = child<QTreeView>(dialog, "treeView");
        // Row 1 under category row 1: with no search these are Maalit and its second product,
        // Pensseli (7), clicked on its name column.
        const QModelIndex paint = tree->model()->index(1, 1, tree->model()->index(1, 0));
        const QPoint point = tree->visualRect(paint).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(selectedNumber(dialog), QStringLiteral("7"));
    }
}

void TestProductDialog::settingsWrittenAndRestored()
{
    QSettings *settings = m_registry->appSettings();
    {
        ProductDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Changes made here must come back through the saved view states.
        child<QTableView>(dialog, "tableView")->horizontalHeader()->resizeSection(0, 90);
        child<QCheckBox>(dialog, "treeViewCheckBox")->setChecked(true);
        QTreeView *tree = child<QTreeView>(dialog, "treeView");
        tree->header()->resizeSection(0, 150);
        // Clicking section 1 of the tree header sorts the tree by name.
        QTest::mouseClick(tree->header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(tree->header()->sectionViewportPosition(1) + 20, tree->header()->height() / 2));
        QCOMPARE(tree->header()->sortIndicatorSection(), 1);
        // Categories keep their order while products sort by name inside each: Mutteri, Naula,
        // Ruuvi give 10, 100, A10; Asennustyö before Sahanterä gives 30, 20.
        QCOMPARE(treeTexts(dialog).mid(0, 4), (QStringList{"[Kiinnikkeet]", "10", "100", "A10"}));
        QCOMPARE(treeTexts(dialog).mid(4, 3), (QStringList{"[Maalit]", "5", "7"}));
        QCOMPARE(treeTexts(dialog).mid(7), (QStringList{"[(Ei tuoteryhmää)]", "30", "20"}));
        // The test calls saveSettings itself; nothing here relies on the dialog's destructor to
        // save.
        dialog.saveSettings();
    }
    QStringList keys;
    settings->beginGroup(QStringLiteral("productDialog"));
    keys = settings->childKeys();
    QCOMPARE(settings->value(QStringLiteral("groupedByCategory")).toBool(), true);
    QCOMPARE(settings->value(QStringLiteral("sort")).toInt(), 1);
    QVERIFY(!settings->value(QStringLiteral("tableViewState")).toByteArray().isEmpty());
    QVERIFY(!settings->value(QStringLiteral("treeViewState")).toByteArray().isEmpty());
    settings->endGroup();
    keys.sort();
    // The group holds exactly these four keys and no others.
    QCOMPARE(keys, (QStringList{"groupedByCategory", "sort", "tableViewState", "treeViewState"}));

    // The next start: a new registry on the same file.
    m_registry = std::make_unique<Registry>();
    m_registry->loadSettings(m_folder->filePath(QStringLiteral("norvela.conf")));
    // Three products with no category, put in unsorted so that the restored sort has something to
    // do.
    setProducts({"2|B|", "1|A|", "3|C|"});
    ProductDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(child<QCheckBox>(dialog, "treeViewCheckBox")->isChecked());
    QCOMPARE(child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(), 1);
    QTreeView *tree = child<QTreeView>(dialog, "treeView");
    QCOMPARE(tree->header()->sectionSize(0), 150);
    QCOMPARE(tree->header()->sortIndicatorSection(), 1);
    QCOMPARE(child<QTableView>(dialog, "tableView")->horizontalHeader()->sectionSize(0), 90);
    // The restored name sort orders A, B, C, that is 1, 2, 3, under the single no-category header.
    QCOMPARE(treeTexts(dialog), (QStringList{"[(Ei tuoteryhmää)]", "1", "2", "3"}));
    QCOMPARE(tableNumbers(dialog), (QStringList{"1", "2", "3"}));

    // Shown as a table, the table's sort column is the one stored.
    child<QCheckBox>(dialog, "treeViewCheckBox")->setChecked(false);
    dialog.saveSettings();
    // The pointer fetched at the start came from the registry replaced above, so it is fetched
    // again.
    settings = m_registry->appSettings();
    QCOMPARE(settings->value(QStringLiteral("productDialog/sort")).toInt(), 1);
    child<QTableView>(dialog, "tableView")->sortByColumn(0, Qt::DescendingOrder);
    dialog.saveSettings();
    // Sorting the shown table on column 0 changes the stored value from 1 to 0.
    QCOMPARE(settings->value(QStringLiteral("productDialog/sort")).toInt(), 0);
    QCOMPARE(settings->value(QStringLiteral("productDialog/groupedByCategory")).toBool(), false);
}

void TestProductDialog::editProducts_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("table, accepted") << false << true;
    QTest::newRow("tree, accepted") << true << true;
    // Cancelling is checked with the table only.
    QTest::newRow("table, cancelled") << false << false;
}

void TestProductDialog::editProducts()
{
    QFETCH(bool, grouped);
    QFETCH(bool, accepted);

    // The launcher stands in for the settings dialog and records each request it receives.
    QList<SettingsDialogLauncher::Request> requests;
    SettingsDialogLauncher::install([&](const SettingsDialogLauncher::Request &request) {
        requests << request;
        SettingsDialogLauncher::Result result;
        if (accepted) {
            // Acceptance is shown by replacing the products, adding "8|Uusi tuote|Maalit" as the
            // eighth, which setProducts gives id 17.
            setProducts({"A10|Ruuvi 4 x 30|Kiinnikkeet", "100|Naula 100 mm|Kiinnikkeet", "10|Mutteri M10|Kiinnikkeet",
                         "7|Pensseli|Maalit", "20|Sahanterä|", "5|Kattomaali|Maalit", "30|Asennustyö|",
                         "8|Uusi tuote|Maalit"});
            result.accepted = true;
            // selectedId 17 is that new product, so the dialog must end up selecting number 8.
            result.selectedId = 17;
        }
        return result;
    });
    ProductDialog dialog(m_registry.get());
    child<QCheckBox>(dialog, "treeViewCheckBox")->setChecked(grouped);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // "naula" selects 100 before the edit button is pressed.
    dialog.searchProduct(QStringLiteral("naula"));
    QTest::mouseClick(child<QPushButton>(dialog, "editPushButton"), Qt::LeftButton);

    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().tab, SettingsDialogLauncher::ProductsTab);
    QCOMPARE(requests.first().parent, &dialog);
    QCOMPARE(requests.first().registry, m_registry.get());
    const QLineEdit *search = child<QLineEdit>(dialog, "searchLineEdit");
    // When the launcher does not accept, the search text and selection stay as they were.
    if (!accepted) {
        QCOMPARE(search->text(), QStringLiteral("naula"));
        QCOMPARE(selectedNumber(dialog), QStringLiteral("100"));
        return;
    }
    // When it accepts, the search is cleared so the chosen product cannot be filtered out.
    QVERIFY(search->text().isEmpty());
    QCOMPARE(selectedNumber(dialog), QStringLiteral("8"));
    if (grouped) {
        // Eleven lines: three category headers and eight products.
        QCOMPARE(treeTexts(dialog).size(), 11);
        // Focus moves to the shown view; QTRY waits because the focus may arrive later.
        QTRY_VERIFY(child<QTreeView>(dialog, "treeView")->hasFocus());
    } else {
        QCOMPARE(tableNumbers(dialog).size(), 8);
        QTRY_VERIFY(child<QTableView>(dialog, "tableView")->hasFocus());
    }
}

// QTEST_MAIN creates the application object the widgets need, and the moc include supplies the
// Q_OBJECT code for a class declared in this .cpp file.
QTEST_MAIN(TestProductDialog)
#include "tst_productdialog.moc"
