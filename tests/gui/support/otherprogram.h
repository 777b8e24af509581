#ifndef NORVELA_OTHERPROGRAM_H
#define NORVELA_OTHERPROGRAM_H

#include <memory>

class Database;
class Registry;
class TestCompany;

// Another program on the company of a TestCompany, run in the test's own
// process: a registry of its own, fetched as the program fetches at
// start-up, on a database connection of its own. Its dialogs are made on
// registry(). The program's own backends keep one connection per process,
// so this one begins its transactions as the Qt driver does; a test whose
// programs take turns needs no more.
class OtherProgram
{
public:
    explicit OtherProgram(const TestCompany *company);
    ~OtherProgram();

    // Opens the connection and fetches the settings record and the master
    // data; false with a warning.
    bool open();
    Registry *registry() const { return m_registry.get(); }

private:
    const TestCompany *m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<Database> m_database;
};

#endif
