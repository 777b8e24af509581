/*
 * Checks the script error dialog's fixed form: its object name, Finnish title and size, a
 * read-only text box, and a lone Close button labelled "&Sulje". It also checks that messages
 * passed to appendText() appear as plain text, one paragraph per call, and which result exec()
 * returns for each way of closing.
 */
#include "gui/widgets/scripterrordialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

// The script error window: messages shown literally, one paragraph each,
// and how it closes.
class TestScriptErrorDialog : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void markupShownLiterally();
    void closing_data();
    void closing();
};

void TestScriptErrorDialog::form()
{
    ScriptErrorDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("ScriptErrorDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Komentojonon suoritus epäonnistui"));
    QCOMPARE(dialog.size(), QSize(527, 347));
    auto *text = dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"));
    QVERIFY(text->isReadOnly());
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Close);
    QCOMPARE(buttons->button(QDialogButtonBox::Close)->text(), QStringLiteral("&Sulje"));
}

void TestScriptErrorDialog::markupShownLiterally()
{
    ScriptErrorDialog dialog;
    // This message carries tags, an ampersand, quotes and an indented line break. The expected
    // text below shows the break and its indent folded into one space, so each call still makes
    // exactly one block.
    dialog.appendText(QStringLiteral("Error: <b>rikki</b> & \"lainaus\"\n    at print (rivi 3)"));
    dialog.appendText(QStringLiteral("toinen"));
    auto *text = dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"));
    QTextDocument *document = text->document();
    QCOMPARE(document->blockCount(), 2);
    QCOMPARE(document->firstBlock().text(), QStringLiteral("Error: <b>rikki</b> & \"lainaus\" at print (rivi 3)"));
    QCOMPARE(document->lastBlock().text(), QStringLiteral("toinen"));
    // Nothing of the message became bold.
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        // The loop looks at every character run in every block, so any bold run would show that
        // the markup had been applied.
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            QVERIFY(fragment.fragment().charFormat().fontWeight() <= QFont::Normal);
    }
}

void TestScriptErrorDialog::closing_data()
{
    QTest::addColumn<bool>("closeButton");
    QTest::addColumn<int>("result");
    // The Close button accepts the dialog, while closing the window rejects it.
    QTest::newRow("close button") << true << int(QDialog::Accepted);
    QTest::newRow("window closed") << false << int(QDialog::Rejected);
}

void TestScriptErrorDialog::closing()
{
    QFETCH(bool, closeButton);
    QFETCH(int, result);
    ScriptErrorDialog dialog;
    // A zero-delay timer fires only once exec() has started its own event loop, so the click or
    // the close reaches a dialog that is running.
    QTimer::singleShot(0, &dialog, [&dialog, closeButton] {
        if (closeButton)
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
        else
            dialog.close();
    });
    QCOMPARE(dialog.exec(), result);
}

QTEST_MAIN(TestScriptErrorDialog)
#include "tst_scripterrordialog.moc"
