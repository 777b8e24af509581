// Types search phrases key by key into the product picker on a company of
// 10 000 products, as a table and as the category tree, and compares each key
// press (the list refilled, the best match selected and the view laid out and
// painted) with filtering the same products by the same phrase in a bare
// loop. Run by hand:
//   build/bench/bench_productpicker [products]

#include "core/product.h"
#include "db/registry.h"
#include "gui/widgets/productdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <vector>

namespace {

QTextStream out(stdout);

const QStringList phrases{"naula", "ruuvi 4", "12", "p10", "kat", "maali 1", "zz", "x 3"};

void fillRegistry(Registry *registry, int count)
{
    const QStringList names{"Naula", "Ruuvi", "Mutteri", "Kattomaali", "Pensseli", "Sahanterä", "Liima",
                            "Aluslaatta", "Kiila", "Tiiviste", "Saranan tappi", "Asennustyö"};
    QList<Product *> products;
    for (int i = 0; i < count; ++i) {
        auto *product = new Product;
        product->id = i + 1;
        // Plain numbers and numbers with a prefix, in no particular order.
        const int number = (i * 7919) % count + 1;
        product->number = i % 3 == 0 ? QStringLiteral("P%1").arg(number) : QString::number(number);
        product->name = QStringLiteral("%1 %2 x %3").arg(names.at(i % names.size())).arg(i % 17 + 2).arg(i % 90 + 10);
        product->category = i % 10 == 0 ? QString() : QStringLiteral("Tuoteryhmä %1").arg(i % 25);
        products << product;
    }
    registry->copyProducts(products);
}

// Each prefix of each phrase, as the search field holds them while typed,
// and the empty field after each phrase is erased.
QStringList typedTexts()
{
    QStringList texts;
    for (const QString &phrase : phrases) {
        for (int length = 1; length <= phrase.size(); ++length)
            texts << phrase.left(length);
        texts << QString();
    }
    return texts;
}

double bareFilter(const Registry &registry, const QStringList &texts, int *listed)
{
    QElapsedTimer timer;
    timer.start();
    *listed = 0;
    QVector<Product *> result;
    for (const QString &text : texts) {
        result.clear();
        for (int i = 0; i < registry.productCount(); ++i) {
            Product *product = registry.product(i);
            if (product->number.contains(text, Qt::CaseInsensitive) || product->name.contains(text, Qt::CaseInsensitive))
                result.append(product);
        }
        *listed += result.size();
    }
    return timer.nsecsElapsed() / 1e6;
}

struct Typing {
    // From the key press to the list refilled, the best match selected and
    // scrolled to: what the key event itself costs.
    double keyMs = 0;
    // The same plus the event loop's turn that lays the view out and paints.
    double paintedMs = 0;
};

Typing typeIntoPicker(ProductDialog *dialog, QLineEdit *search)
{
    Typing typing;
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer keyTimer;
    for (const QString &phrase : phrases) {
        for (const QChar character : phrase) {
            keyTimer.start();
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(search, &press);
            QApplication::sendEvent(search, &release);
            typing.keyMs += keyTimer.nsecsElapsed() / 1e6;
            QApplication::processEvents();
        }
        // Erased in one edit, which lists every product again.
        keyTimer.start();
        search->selectAll();
        search->del();
        typing.keyMs += keyTimer.nsecsElapsed() / 1e6;
        QApplication::processEvents();
    }
    typing.paintedMs = timer.nsecsElapsed() / 1e6;
    if (dialog->selectedProductIndex() < 0)
        out << "nothing selected after the empty phrase\n";
    return typing;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    Registry registry;
    fillRegistry(&registry, count);
    const QStringList texts = typedTexts();
    out << count << " products, " << texts.size() << " key presses per round\n";

    ProductDialog dialog(&registry);
    auto *search = dialog.findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
    auto *grouped = dialog.findChild<QCheckBox *>(QStringLiteral("treeViewCheckBox"));
    dialog.show();
    QApplication::processEvents();

    int listed = 0;
    std::vector<double> bare;
    for (int round = 0; round < 5; ++round)
        bare.push_back(bareFilter(registry, texts, &listed));
    const double bareMs = *std::min_element(bare.begin(), bare.end());
    out << "bare loop: " << bareMs << " ms, " << bareMs / texts.size() << " ms per key (" << listed
        << " products listed in all)\n";

    int failures = 0;
    for (bool tree : {false, true}) {
        grouped->setChecked(tree);
        Typing best;
        for (int round = 0; round < 5; ++round) {
            const Typing typing = typeIntoPicker(&dialog, search);
            if (round == 0 || typing.keyMs < best.keyMs)
                best.keyMs = typing.keyMs;
            if (round == 0 || typing.paintedMs < best.paintedMs)
                best.paintedMs = typing.paintedMs;
        }
        const double ratio = best.keyMs / bareMs;
        out << (tree ? "tree:  " : "table: ") << "key handled " << best.keyMs << " ms (" << best.keyMs / texts.size()
            << " ms per key), ratio " << ratio << "; painted too " << best.paintedMs << " ms (" << best.paintedMs / texts.size()
            << " ms per key), ratio " << best.paintedMs / bareMs << '\n';
        if (ratio > 2.0)
            ++failures;
    }
    out << (failures ? "key handling above 2 x the bare loop\n" : "key handling within 2 x the bare loop\n");
    return failures ? 1 : 0;
}
