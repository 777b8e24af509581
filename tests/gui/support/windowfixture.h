#ifndef NORVELA_WINDOWFIXTURE_H
#define NORVELA_WINDOWFIXTURE_H

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class MainWindow;
class Product;
class Query;
class Registry;
class TestCompany;

// A main window on a company database of its own: the company is created,
// seeded by the caller through a query, and opened in a new window, as the
// program does at start-up.
class WindowFixture
{
public:
    WindowFixture();
    ~WindowFixture();

    // False (with a warning) when the company could not be made, seeded or
    // opened. The seed runs before the window exists.
    bool open(const QString &backend, const std::function<bool(Query *)> &seed);
    // A second window on the same settings file and database, as at the
    // next start of the program; the first window must have been closed.
    bool reopen();
    // Shows the window and waits until it is active; false when it does
    // not become active or shows another invoice than the one of the id.
    bool showInvoice(int invoiceId);

    MainWindow *window() const { return m_window.get(); }
    Registry *registry() const { return m_registry.get(); }
    TestCompany *company() const { return m_company.get(); }

    // The stored invoice numbers, ascending.
    QList<int> storedInvoiceNumbers() const;
    // Runs one statement on the company database through a connection of
    // its own, as another program would.
    bool runStatement(const QString &sql) const;

    // A product with a price with VAT included when vatIncluded is set.
    static bool addProduct(Query *query, const QString &number, const QString &name, long long amount,
                           int vatRate, bool vatIncluded = true, Product *stored = nullptr);

private:
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainWindow> m_window;
};

#endif
