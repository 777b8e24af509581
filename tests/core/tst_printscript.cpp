#include "core/printscript.h"
#include "core/printscripttype.h"

#include <QtTest>

class tst_PrintScript : public QObject
{
    Q_OBJECT
private slots:
    void newRecord();
    void types();
};

void tst_PrintScript::newRecord()
{
    // A new record is inserted when saved, and its texts bind as empty text,
    // not as SQL NULL, which the NOT NULL columns would refuse.
    const PrintScript script;
    QCOMPARE(script.id, -1);
    QVERIFY(script.type.isEmpty() && !script.type.isNull());
    QVERIFY(script.name.isEmpty() && !script.name.isNull());
    QVERIFY(script.sourceCode.isEmpty() && !script.sourceCode.isNull());

    PrintScript summary;
    summary.id = 3;
    summary.type = PrintScriptType::finvoice();
    summary.name = QStringLiteral("oma");
    summary.sourceCode = QString();
    const PrintScript copied = QVariant::fromValue(summary).value<PrintScript>();
    QCOMPARE(copied.id, 3);
    QCOMPARE(copied.name, QStringLiteral("oma"));
    QVERIFY(copied.sourceCode.isNull());
}

void tst_PrintScript::types()
{
    QCOMPARE(PrintScriptType::invoice(), QStringLiteral("invoice"));
    QCOMPARE(PrintScriptType::finvoice(), QStringLiteral("finvoice"));
}

QTEST_GUILESS_MAIN(tst_PrintScript)
#include "tst_printscript.moc"
