/*
 * Runs the command-line commands that add, edit, find and remove bank accounts, customers and
 * products. Each handler opens the database, reads its key/value parameters in order into a local
 * record or into search conditions, and stops at the first bad one, leaving the failure set on the
 * CommandLineInterface. Save handlers check the required fields, save through Query, drop that
 * kind's fetched records and remember the saved id for later finds. Find handlers filter the
 * records fetched into the Registry. They then print the matches or, in any other mode, mark
 * customers and bank accounts deleted or delete products by id.
 */
#include "masterdatacommands.h"

#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/product.h"
#include "core/recordlimits.h"
#include "db/query.h"
#include "db/registry.h"

#include <algorithm>

namespace {

bool containsIgnoringCase(const QString &field, const QString &loweredText)
{
    // Lowers only the field: callers lower the search text once, before the loop over records. An
    // empty search text matches every field, so findByName with an empty value narrows nothing.
    // For example the text "kauppa" matches the name "Kirjakauppa".
    return field.toLower().contains(loweredText);
}

} // namespace

MasterDataCommands::MasterDataCommands(CommandLineInterface *cli)
    : m_cli(cli)
{
}

bool MasterDataCommands::invalidParameter(const QString &key)
{
    // Reached for any key a handler does not know, including the find keys of a save handler when
    // it is adding rather than editing.
    m_cli->fail(CommandLineInterface::ExitCodeInvalidCommandLine,
                QStringLiteral("Virheellinen parametri: %1").arg(key));
    return false;
}

bool MasterDataCommands::saveFailed()
{
    // Reports the database's own last error text under the database-failure exit code; used for
    // failed saves and product deletions alike.
    m_cli->fail(CommandLineInterface::ExitCodeDatabaseFailure, m_cli->query()->lastError());
    return false;
}

// A removal works on the records as stored now, read inside the command's
// write transaction, not as an earlier command of the run read them: another
// program may have renamed, changed or added records since. A find answers
// from what the run has read.
bool MasterDataCommands::fetchForCommand(CommandLineInterface::FindCommandMode mode,
        void (CommandLineInterface::*clearFetched)(),
        bool (CommandLineInterface::*fetch)())
{
    // Every mode other than find counts as a removal here.
    if (mode != CommandLineInterface::FindCommandModeFind)
        (m_cli->*clearFetched)();
    // On false the handlers return at once, before any record is printed or changed.
    return (m_cli->*fetch)();
}

// Customers and bank accounts are never removed from the database: removing
// one marks it deleted. The caller has already dropped the cache, whose
// records are changed here in place, so it is read again before its next use.
template <typename Record>
void MasterDataCommands::answerFoundOrMarkDeleted(CommandLineInterface::FindCommandMode mode,
        const QList<Record *> &matches,
        void (CommandResponse::*print)(const Record *),
        bool (Query::*save)(Record *))
{
    CommandResponse &response = m_cli->response();
    // A find with no matches still answers OK, with no records after it.
    if (mode == CommandLineInterface::FindCommandModeFind) {
        response.startResponse(QStringLiteral("OK"));
        for (const Record *record : matches)
            (response.*print)(record);
        response.endResponse();
        return;
    }

    // Counts only records whose save succeeded. A failed save stops the loop: records saved before
    // it stay marked deleted, later ones are left untouched, and no count is printed.
    int removed = 0;
    for (Record *record : matches) {
        // Set before saving, so the save writes the flag with the rest of the record.
        record->deleted = true;
        if (!(m_cli->query()->*save)(record)) {
            saveFailed();
            return;
        }
        ++removed;
    }
    response.startResponse(QStringLiteral("OK"));
    response.printNumRemoved(removed);
    response.endResponse();
}

void MasterDataCommands::parseSaveBankAccountCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    // Every handler starts this way and does nothing more when the database cannot be opened.
    if (!m_cli->openDatabase(-1, true))
        return;
    const bool editMode = mode == CommandLineInterface::SaveCommandModeEdit;
    // An edit keeps of the record what it does not change as stored now,
    // read inside the command's write transaction, not as an earlier
    // command of the session read it.
    if (editMode)
        m_cli->clearFetchedBankAccounts();
    // Starts with id -1 and empty texts; id stays -1 unless a find key fills the record, which the
    // edit check after the keys relies on.
    BankAccount bankAccount;

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    // Keys are applied in the order given, a repeated key overwriting the earlier value; a find
    // key is handed the same record that earlier keys wrote into.
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        bool ok = true;
        if (key == QLatin1String("name")) {
            bankAccount.name = value;
        } else if (key == QLatin1String("shortName")) {
            bankAccount.shortName = value;
        } else if (key == QLatin1String("iban")) {
            // Strips all white space and uppercases, so " fi12 34 " becomes "FI1234" before the
            // check and the save.
            bankAccount.iban = BankAccount::cleanIban(value);
            // Text that does not start with two letters and two digits, an empty value included,
            // is not checked and is stored as cleaned.
            if (BankAccount::hasWrongIbanCheckDigits(bankAccount.iban)) {
                m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                            QStringLiteral("Virheellinen IBAN-tilinumero: %1=%2").arg(key, value));
                ok = false;
            }
        } else if (key == QLatin1String("bic")) {
            bankAccount.bic = value;
        } else if (key == QLatin1String("rowNumber")) {
            ok = m_cli->parseIntValue(key, value, bankAccount.rowNumber);
        } else if (editMode && key == QLatin1String("findByBankAccountId")) {
            int id = 0;
            ok = m_cli->parseIntValue(key, value, id) && m_cli->findBankAccountById(id, &bankAccount);
        } else if (editMode && key == QLatin1String("findByName")) {
            ok = m_cli->findBankAccountByName(value, &bankAccount);
        } else {
            ok = invalidParameter(key);
        }
        // The first failing key ends the command; nothing is saved and the values read so far are
        // dropped.
        if (!ok)
            return;
    }

    // Checked after all keys, so an edit whose find key filled a stored name passes without a name
    // key.
    if (bankAccount.name.isEmpty()) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue, QStringLiteral("Nimi puuttuu"));
        return;
    }
    // For example the name "Käyttötili" with no shortName key saves "Käyttötili" as both.
    if (bankAccount.shortName.isEmpty())
        bankAccount.shortName = bankAccount.name;
    // A missing find key leaves the id at -1; a missing name is reported before this.
    if (editMode && bankAccount.id < 0) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("Toinen parametreista findByBankAccountId tai findByName on pakollinen"));
        return;
    }

    m_cli->printDebugMessage(QStringLiteral("Tallennetaan pankkitilin %1 tiedot").arg(bankAccount.name));
    if (!m_cli->query()->saveBankAccount(&bankAccount)) {
        saveFailed();
        return;
    }
    // Drops the fetched accounts so the next command reads the saved one, and keeps the id the
    // save left in the record as the fallback that the find passes to parseIdValue.
    m_cli->clearFetchedBankAccounts();
    m_cli->setLastBankAccountId(bankAccount.id);

    CommandResponse &response = m_cli->response();
    response.startResponse(QStringLiteral("OK"));
    response.printBankAccount(&bankAccount);
    response.endResponse();
}

void MasterDataCommands::parseFindBankAccountsCommand(QStringList &arguments,
        CommandLineInterface::FindCommandMode mode)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    // -1 and no name mean no condition: with no keys every fetched account matches, and a removal
    // marks all of them deleted.
    int id = -1;
    bool nameGiven = false;
    QString loweredName;

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        bool ok = true;
        if (key == QLatin1String("findByBankAccountId")) {
            ok = m_cli->parseIdValue(key, value, m_cli->lastBankAccountId(), id);
            // A negative id sets no condition: refused, not taken as "all".
            if (ok && id < 0)
                ok = m_cli->parseSearchKeyValue(key, value, id);
        } else if (key == QLatin1String("findByName")) {
            // Lowered once here for containsIgnoringCase; a repeated key keeps only the last text.
            nameGiven = true;
            loweredName = value.toLower();
        } else {
            ok = invalidParameter(key);
        }
        if (!ok)
            return;
    }

    if (!fetchForCommand(mode, &CommandLineInterface::clearFetchedBankAccounts,
                         &CommandLineInterface::fetchBankAccounts))
        return;
    Registry *registry = m_cli->registry();
    QList<BankAccount *> matches;
    // Accounts already marked deleted are not skipped, unlike in the customer find.
    for (int i = 0; i < registry->bankAccountCount(); ++i) {
        BankAccount *bankAccount = registry->bankAccount(i);
        // An account must pass every condition given. The name matches in either name or
        // shortName, so "tili" finds the name "Käyttötili" or the shortName "TILI".
        if (id >= 0 && bankAccount->id != id)
            continue;
        if (nameGiven && !containsIgnoringCase(bankAccount->name, loweredName)
            && !containsIgnoringCase(bankAccount->shortName, loweredName))
            continue;
        matches.append(bankAccount);
    }

    if (mode != CommandLineInterface::FindCommandModeFind)
        m_cli->clearFetchedBankAccounts();
    answerFoundOrMarkDeleted(mode, matches, &CommandResponse::printBankAccount, &Query::saveBankAccount);
}

void MasterDataCommands::parseSaveCustomerCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    const bool editMode = mode == CommandLineInterface::SaveCommandModeEdit;
    // As with bank accounts, an edit reads the stored customer again rather than from a cache left
    // by an earlier command.
    if (editMode)
        m_cli->clearFetchedCustomers();
    Customer customer;

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        bool ok = true;
        if (key == QLatin1String("number")) {
            // The customer number is an integer, unlike a product's, which is free text.
            ok = m_cli->parseIntValue(key, value, customer.number);
        } else if (key == QLatin1String("name")) {
            customer.name = value;
        } else if (key == QLatin1String("streetName")) {
            customer.streetName = value;
        } else if (key == QLatin1String("postCode")) {
            customer.postCode = value;
        } else if (key == QLatin1String("townName")) {
            customer.townName = value;
        } else if (key == QLatin1String("country")) {
            customer.country = value;
        } else if (key == QLatin1String("contact")) {
            customer.contact = value;
        } else if (key == QLatin1String("vatNumber")) {
            customer.vatNumber = value;
        } else if (key == QLatin1String("referenceNumber")) {
            QString referenceNumber;
            // Assigned even when parsing fails, but the failure ends the command before anything
            // is saved.
            ok = m_cli->parseReferenceNumber(key, value, referenceNumber);
            // Never null: the column refuses it.
            customer.referenceNumber = referenceNumber.isNull() ? QLatin1String("") : referenceNumber;
        } else if (key == QLatin1String("emailAddress")) {
            customer.emailAddress = value;
        } else if (key == QLatin1String("phoneNumber")) {
            customer.phoneNumber = value;
        } else if (key == QLatin1String("paymentTerms")) {
            customer.paymentTerms = value;
        } else if (key == QLatin1String("custom1")) {
            customer.setPropertyIfNotEmpty(QStringLiteral("c1"), value);
        } else if (key == QLatin1String("custom2")) {
            customer.setPropertyIfNotEmpty(QStringLiteral("c2"), value);
        } else if (editMode && key == QLatin1String("findByCustomerId")) {
            int id = 0;
            // The value must parse as an integer before the lookup runs; a parse failure stops the
            // command just as a lookup returning false does.
            ok = m_cli->parseIntValue(key, value, id) && m_cli->findCustomerById(id, &customer);
        } else if (editMode && key == QLatin1String("findByNumber")) {
            int number = 0;
            ok = m_cli->parseIntValue(key, value, number) && m_cli->findCustomerByNumber(number, &customer);
        } else if (editMode && key == QLatin1String("findByName")) {
            ok = m_cli->findCustomerByName(value, &customer);
        } else {
            ok = invalidParameter(key);
        }
        if (!ok)
            return;
    }

    // A customer still without a non-negative number after the keys gets one from
    // RecordLimits::nextNumber. It is given the highest number among all fetched customers,
    // deleted ones included; with none fetched that is 0. A result of 0 means no number is left.
    if (customer.number < 0) {
        // Read again inside the command's write transaction: another program
        // may have added customers since the list was read.
        m_cli->clearFetchedCustomers();
        if (!m_cli->fetchCustomers())
            return;
        const Registry *registry = m_cli->registry();
        int highest = 0;
        for (int i = 0; i < registry->customerCount(); ++i)
            highest = std::max(highest, registry->customer(i)->number);
        customer.number = RecordLimits::nextNumber(highest);
        if (customer.number == 0) {
            m_cli->fail(CommandLineInterface::ExitCodeInvalidValue, RecordLimits::noCustomerNumberLeft());
            return;
        }
    }
    // Checked after numbering, so an add without a name still fetches the customers before it
    // fails.
    if (customer.name.isEmpty()) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue, QStringLiteral("Nimi puuttuu"));
        return;
    }
    if (editMode && customer.id < 0) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("Jokin parametreista findByCustomerId, findByNumber tai findByName "
                                   "on pakollinen"));
        return;
    }

    m_cli->printDebugMessage(QStringLiteral("Tallennetaan asiakkaan %1 tiedot").arg(customer.name));
    if (!m_cli->query()->saveCustomer(&customer)) {
        saveFailed();
        return;
    }
    // As after the bank account save: the cache goes, and the id becomes the fallback for
    // findByCustomerId.
    m_cli->clearFetchedCustomers();
    m_cli->setLastCustomerId(customer.id);

    CommandResponse &response = m_cli->response();
    response.startResponse(QStringLiteral("OK"));
    response.printCustomer(&customer);
    response.endResponse();
}

void MasterDataCommands::parseFindCustomersCommand(QStringList &arguments,
        CommandLineInterface::FindCommandMode mode)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    // -1 for id or number means no condition on that field.
    int id = -1;
    int number = -1;
    bool nameGiven = false;
    QString loweredName;

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        bool ok = true;
        if (key == QLatin1String("findByCustomerId")) {
            ok = m_cli->parseIdValue(key, value, m_cli->lastCustomerId(), id);
            // A negative id sets no condition: refused, not taken as "all".
            if (ok && id < 0)
                ok = m_cli->parseSearchKeyValue(key, value, id);
        } else if (key == QLatin1String("findByNumber")) {
            // Unlike findByCustomerId, a number has no fallback to the last saved customer.
            ok = m_cli->parseSearchKeyValue(key, value, number);
        } else if (key == QLatin1String("findByName")) {
            nameGiven = true;
            loweredName = value.toLower();
        } else {
            ok = invalidParameter(key);
        }
        if (!ok)
            return;
    }

    if (!fetchForCommand(mode, &CommandLineInterface::clearFetchedCustomers,
                         &CommandLineInterface::fetchCustomers))
        return;
    Registry *registry = m_cli->registry();
    QList<Customer *> matches;
    for (int i = 0; i < registry->customerCount(); ++i) {
        Customer *customer = registry->customer(i);
        // Deleted customers never match, so a find never lists them and a removal never marks one
        // again.
        if (customer->deleted)
            continue;
        if (id >= 0 && customer->id != id)
            continue;
        if (number >= 0 && customer->number != number)
            continue;
        // Only the name is searched as a substring ignoring case; findByNumber and
        // findByCustomerId must match exactly.
        if (nameGiven && !containsIgnoringCase(customer->name, loweredName))
            continue;
        matches.append(customer);
    }

    if (mode != CommandLineInterface::FindCommandModeFind)
        m_cli->clearFetchedCustomers();
    answerFoundOrMarkDeleted(mode, matches, &CommandResponse::printCustomer, &Query::saveCustomer);
}

void MasterDataCommands::parseSaveProductCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    const bool editMode = mode == CommandLineInterface::SaveCommandModeEdit;
    if (editMode)
        m_cli->clearFetchedProducts();
    Product product;

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        bool ok = true;
        if (key == QLatin1String("number")) {
            // Product numbers are free text, matched exactly in the product find.
            product.number = value;
        } else if (key == QLatin1String("name")) {
            product.name = value;
        } else if (key == QLatin1String("unitCode")) {
            product.unitCode = value;
        } else if (key == QLatin1String("amountVatIncluded")) {
            long long amount = 0;
            // Amounts are parsed with four decimals and vatRate with two; each price key calls its
            // own setter, so when both are given they apply in the order given.
            ok = m_cli->parseDecimalNumberValue(key, value, 4, amount);
            if (ok)
                product.setAmountVatIncluded(amount);
        } else if (key == QLatin1String("amountVatExcluded")) {
            long long amount = 0;
            ok = m_cli->parseDecimalNumberValue(key, value, 4, amount);
            if (ok)
                product.setAmountVatExcluded(amount);
        } else if (key == QLatin1String("vatRate")) {
            ok = m_cli->parseDecimalNumberValue(key, value, 2, product.vatRate);
        } else if (key == QLatin1String("category")) {
            product.category = value;
        } else if (editMode && key == QLatin1String("findByProductId")) {
            int id = 0;
            ok = m_cli->parseIntValue(key, value, id) && m_cli->findProductById(id, &product);
        } else if (editMode && key == QLatin1String("findByNumber")) {
            ok = m_cli->findProductByNumber(value, &product);
        } else if (editMode && key == QLatin1String("findByName")) {
            ok = m_cli->findProductByName(value, &product);
        } else {
            ok = invalidParameter(key);
        }
        if (!ok)
            return;
    }

    // Unlike customers, products get no automatic number: one must come from a key or a found
    // record.
    if (product.number.isEmpty()) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue, QStringLiteral("Numero puuttuu"));
        return;
    }
    if (product.name.isEmpty()) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue, QStringLiteral("Nimi puuttuu"));
        return;
    }
    if (editMode && product.id < 0) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("Jokin parametreista findByProductId, findByNumber tai findByName "
                                   "on pakollinen"));
        return;
    }

    m_cli->printDebugMessage(QStringLiteral("Tallennetaan tuotteen %1 tiedot").arg(product.name));
    if (!m_cli->query()->saveProduct(&product)) {
        saveFailed();
        return;
    }
    m_cli->clearFetchedProducts();
    m_cli->setLastProductId(product.id);

    CommandResponse &response = m_cli->response();
    response.startResponse(QStringLiteral("OK"));
    response.printProduct(&product);
    response.endResponse();
}

void MasterDataCommands::parseFindProductsCommand(QStringList &arguments,
        CommandLineInterface::FindCommandMode mode)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    int id = -1;
    bool numberGiven = false;
    QString number;
    bool nameGiven = false;
    QString name;

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        bool ok = true;
        if (key == QLatin1String("findByProductId")) {
            // Goes straight to parseSearchKeyValue: there is no fallback to the last saved product
            // here, unlike in the other two finds.
            ok = m_cli->parseSearchKeyValue(key, value, id);
        } else if (key == QLatin1String("findByNumber")) {
            // Number and name are kept as given and compared whole and case-sensitively, unlike
            // the substring search of the other finds.
            numberGiven = true;
            number = value;
        } else if (key == QLatin1String("findByName")) {
            nameGiven = true;
            name = value;
        } else {
            ok = invalidParameter(key);
        }
        if (!ok)
            return;
    }

    if (!fetchForCommand(mode, &CommandLineInterface::clearFetchedProducts,
                         &CommandLineInterface::fetchProducts))
        return;
    const Registry *registry = m_cli->registry();
    QList<const Product *> matches;
    // No record is skipped as deleted; products are removed from the database rather than marked.
    for (int i = 0; i < registry->productCount(); ++i) {
        const Product *product = registry->product(i);
        if (id >= 0 && product->id != id)
            continue;
        if (numberGiven && product->number != number)
            continue;
        if (nameGiven && product->name != name)
            continue;
        matches.append(product);
    }

    CommandResponse &response = m_cli->response();
    if (mode == CommandLineInterface::FindCommandModeFind) {
        response.startResponse(QStringLiteral("OK"));
        for (const Product *product : qAsConst(matches))
            response.printProduct(product);
        response.endResponse();
        return;
    }

    // Products are deleted by id, not marked, and the cache is dropped first. A failed delete
    // stops the loop with earlier deletions done and no count printed.
    m_cli->clearFetchedProducts();
    int removed = 0;
    for (const Product *product : qAsConst(matches)) {
        if (!m_cli->query()->deleteProduct(product->id)) {
            saveFailed();
            return;
        }
        ++removed;
    }
    response.startResponse(QStringLiteral("OK"));
    response.printNumRemoved(removed);
    response.endResponse();
}
