/*
 * Tests the program's item delegates by calling Qt's delegate interface directly: a combo box
 * delegate whose entries come from a model object, an editable version with key completion, a
 * line-edit delegate that turns an apostrophe into a dialog request, and a two-entry visibility
 * delegate. Most tests build a one-cell QStandardItemModel, ask the delegate for an editor under a
 * parent widget, then call setEditorData and setModelData in that order and check what was written
 * back to the cell. ItemSource supplies the entries and records which delegate asked for them.
 */
#include "gui/widgets/comboboxdelegate.h"
#include "gui/widgets/comboboxdelegatemodel.h"
#include "gui/widgets/dialogitemdelegate.h"
#include "gui/widgets/editablecomboboxdelegate.h"
#include "gui/widgets/visibilityitemdelegate.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QtTest>

namespace {

// Returns the same list for any index and remembers the calling delegate, so a test can check that
// the delegate passes itself when it asks for entries.
class ItemSource : public ComboBoxDelegateModel
{
public:
    QStringList comboBoxItems(const ComboBoxDelegate *delegate, const QModelIndex &) const override
    {
        askingDelegate = delegate;
        return items;
    }

    QStringList items;
    // Mutable because comboBoxItems is const; it stays null until the first call.
    mutable const ComboBoxDelegate *askingDelegate = nullptr;
};

// Collects every completion offered for a prefix by stepping through rows until setCurrentRow
// returns false past the last one; with the keys below, the prefix "pl" gives just "Plain".
QStringList completions(QCompleter *completer, const QString &prefix)
{
    completer->setCompletionPrefix(prefix);
    QStringList result;
    for (int row = 0; completer->setCurrentRow(row); ++row)
        result << completer->currentCompletion();
    return result;
}

} // namespace

class TestDelegates : public QObject
{
    Q_OBJECT

private slots:
    void comboBoxStoresPosition_data();
    void comboBoxStoresPosition();
    void editableComboBoxCompletesKeys();
    void editableComboBoxStoresText_data();
    void editableComboBoxStoresText();
    void apostropheRequestsDialog();
    void visibilityDelegate();
};

void TestDelegates::comboBoxStoresPosition_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QVariant>("cellValue");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<int>("written");

    // The cell value is read as a position in the list. Three entries with value 2 show index 2
    // ("Nordea") and write 2 back; no value selects index 0 and writes 0; value 7 is outside the
    // list, so nothing is selected and -1 is written; an empty list also gives -1.
    const QStringList three{QString(), "OP", "Nordea"};
    QTest::newRow("third entry") << three << QVariant(2) << 2 << 2;
    QTest::newRow("no value: first entry") << three << QVariant() << 0 << 0;
    QTest::newRow("outside the list: none") << three << QVariant(7) << -1 << -1;
    QTest::newRow("empty list") << QStringList() << QVariant(0) << -1 << -1;
}

void TestDelegates::comboBoxStoresPosition()
{
    QFETCH(QStringList, items);
    QFETCH(QVariant, cellValue);
    QFETCH(int, shownIndex);
    QFETCH(int, written);

    ItemSource source;
    source.items = items;
    ComboBoxDelegate delegate(&source);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), cellValue, Qt::EditRole);
    QWidget parent;

    // Declared after parent, so this editor is destroyed first and leaves the parent's children
    // before the parent itself goes.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto *comboBox = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(comboBox);
    QCOMPARE(source.askingDelegate, &delegate);
    QCOMPARE(comboBox->count(), items.size());
    QCOMPARE(comboBox->parentWidget(), &parent);

    delegate.setEditorData(comboBox, model.index(0, 0));
    QCOMPARE(comboBox->currentIndex(), shownIndex);
    delegate.setModelData(comboBox, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), QVariant(written));

    QStyleOptionViewItem option;
    option.rect = QRect(10, 20, 150, 24);
    // The editor is expected to take exactly the rectangle given in the option.
    delegate.updateEditorGeometry(comboBox, option, model.index(0, 0));
    QCOMPARE(comboBox->geometry(), option.rect);
}

void TestDelegates::editableComboBoxCompletesKeys()
{
    ItemSource source;
    // Completion offers only the part before " - ": "OrderDate - a - b" completes as "OrderDate".
    // "Other-key" has no spaced dash, so it stays whole. Matching ignores case, so "ORDERI" still
    // finds "OrderIdentifier".
    source.items = QStringList{"OrderIdentifier - Tilausnumero", "OrderDate - a - b", "Plain", "Other-key"};
    EditableComboBoxDelegate delegate(&source);
    QStandardItemModel model(1, 1);
    QWidget parent;

    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto *comboBox = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(comboBox);
    QVERIFY(comboBox->isEditable());
    QCOMPARE(comboBox->count(), 4);
    QCOMPARE(comboBox->itemText(0), QStringLiteral("OrderIdentifier - Tilausnumero"));
    QCompleter *completer = comboBox->completer();
    QVERIFY(completer);
    QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);

    QCOMPARE(completions(completer, "Order"), (QStringList{"OrderIdentifier", "OrderDate"}));
    QCOMPARE(completions(completer, "ORDERI"), QStringList{"OrderIdentifier"});
    QCOMPARE(completions(completer, "pl"), QStringList{"Plain"});
    QCOMPARE(completions(completer, "Other"), QStringList{"Other-key"});
}

void TestDelegates::editableComboBoxStoresText_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("typed");

    // The typed text is stored as it is, not as a list entry. In the second row an empty text
    // replaces "Previous" even though the list is empty.
    QTest::newRow("typed key") << QStringList{"OrderIdentifier - Tilausnumero"} << QStringLiteral("OwnKey");
    QTest::newRow("empty list, empty text") << QStringList() << QString();
}

void TestDelegates::editableComboBoxStoresText()
{
    QFETCH(QStringList, items);
    QFETCH(QString, typed);

    ItemSource source;
    source.items = items;
    EditableComboBoxDelegate delegate(&source);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("Previous"), Qt::EditRole);
    QWidget parent;

    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto *comboBox = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(comboBox);
    delegate.setEditorData(comboBox, model.index(0, 0));
    QCOMPARE(comboBox->currentText(), QStringLiteral("Previous"));
    comboBox->setCurrentText(typed);
    delegate.setModelData(comboBox, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(), typed);
}

void TestDelegates::apostropheRequestsDialog()
{
    // Declared before the view: closing the view closes its editor once more.
    QList<QAbstractItemDelegate::EndEditHint> closeHints;
    QStandardItemModel model(1, 2);
    model.setData(model.index(0, 0), QStringLiteral("P-100"));
    QTableView view;
    view.setModel(&model);
    auto *delegate = new DialogItemDelegate(&view);
    view.setItemDelegateForColumn(0, delegate);
    QSignalSpy requested(delegate, &DialogItemDelegate::dialogRequested);
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [&closeHints](QWidget *, QAbstractItemDelegate::EndEditHint hint) { closeHints << hint; });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    view.edit(model.index(0, 0));
    auto *editor = view.findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->clear();
    QTest::keyClicks(editor, "12");
    // The apostrophe after "12" should make the delegate emit dialogRequested with the text typed
    // before it and close the editor with NoHint. The cell keeps "P-100", and the apostrophe never
    // appears in the editor.
    QTest::keyClick(editor, '\'');

    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("12"));
    QCOMPARE(closeHints, QList<QAbstractItemDelegate::EndEditHint>{QAbstractItemDelegate::NoHint});
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("P-100"));
    QVERIFY(!editor->text().contains(QLatin1Char('\'')));

    // Other keys reach the editor as usual.
    view.edit(model.index(0, 0));
    // Waits until the view has a line-edit editor for the second edit before that editor is used.
    QTRY_VERIFY(view.findChild<QLineEdit *>());
    editor = view.findChild<QLineEdit *>();
    editor->clear();
    QTest::keyClicks(editor, "ab");
    QCOMPARE(editor->text(), QStringLiteral("ab"));
    QCOMPARE(requested.count(), 1);
}

void TestDelegates::visibilityDelegate()
{
    VisibilityItemDelegate delegate;
    QStandardItemModel model(1, 1);
    // Value 1 shows the second entry, "Ei tulosteta". Choosing index 0 ("Tulostetaan") then writes
    // 0, so the stored value is the entry's position in the list.
    model.setData(model.index(0, 0), 1, Qt::EditRole);
    QWidget parent;

    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto *comboBox = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(comboBox);
    QCOMPARE(comboBox->count(), 2);
    QCOMPARE(comboBox->itemText(0), QStringLiteral("Tulostetaan"));
    delegate.setEditorData(comboBox, model.index(0, 0));
    QCOMPARE(comboBox->currentText(), QStringLiteral("Ei tulosteta"));
    comboBox->setCurrentIndex(0);
    delegate.setModelData(comboBox, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), QVariant(0));

    // Any other editor is left alone and writes nothing.
    QLineEdit lineEdit;
    // Given a QLineEdit instead of its combo box, setModelData leaves the cell at 0.
    delegate.setModelData(&lineEdit, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), QVariant(0));
}

QTEST_MAIN(TestDelegates)
#include "tst_delegates.moc"
