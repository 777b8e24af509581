/*
 * Carries out the command-line commands that save, find and remove invoices, invoice rows and
 * payments. Each command reads its key and value pairs through the shared CommandLineInterface,
 * which gives it the database, query, registry and response. A failure is reported with an exit
 * code through m_cli->fail and the command returns at once; success prints an OK response. A row
 * or payment also moves its invoice's stored total and balance by the difference it makes. That
 * goes through updateInvoices, updateInvoiceAmounts and checkAmountChange, inside a Transaction,
 * so the record and the amounts are stored together. New invoices are numbered after the highest
 * number, and m_highestNumber lets a later save in the same run do it in one statement.
 */
#include "invoicecommands.h"

#include "core/amountlimits.h"
#include "core/bankaccount.h"
#include "core/constants.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/invoicetype.h"
#include "core/payment.h"
#include "core/paymentcriteria.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/templatestringhelper.h"

#include <QDate>
#include <QHash>
#include <QVector>

#include <limits>

namespace {

// Texts that a new record leaves null; the columns refuse null.
void makeNotNull(QString &text)
{
    // Only a null string is replaced; text that is set, even empty text, is left as it is.
    if (text.isNull())
        text = QLatin1String("");
}

// A row or payment and the amounts of its invoice are stored together or not
// at all: an invoice whose total no longer matches its rows would otherwise
// stay behind when the recomputation fails. Rolls back unless committed.
// Inside the transaction of the running command it adds nothing: that one
// commits or rolls back the whole command.
class Transaction
{
public:
    // Nothing starts here; a Transaction whose begin never ran or did nothing also rolls nothing
    // back.
    explicit Transaction(Database *database)
        : m_database(database)
    {
    }
    // Runs on every early return of a command, so a transaction begun here and not committed takes
    // back every write made since begin.
    ~Transaction()
    {
        if (m_active)
            m_database->rollback();
    }
    // Copies are refused so that only one object can end the transaction it began.
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // When the database is already in a transaction, m_active stays false and this object neither
    // commits nor rolls back. Returns false only when starting a new transaction fails.
    bool begin()
    {
        if (m_database->isInTransaction())
            return true;
        m_active = m_database->transaction();
        return m_active;
    }
    // A transaction this object did not start counts as committed at once. After a failed commit
    // m_active stays true, so the destructor still rolls back.
    bool commit()
    {
        if (!m_active)
            return true;
        if (!m_database->commit())
            return false;
        m_active = false;
        return true;
    }

private:
    Database *m_database;
    // True only between a successful begin of its own and a successful commit.
    bool m_active = false;
};

} // namespace

// All database, query, settings and response access in the commands goes through m_cli.
InvoiceCommands::InvoiceCommands(CommandLineInterface *cli)
    : m_cli(cli)
{
}

// The two keys that findInvoiceId handles; the row and payment commands route both to it.
bool InvoiceCommands::isInvoiceKey(const QString &key)
{
    return key == QLatin1String("findInvoiceById") || key == QLatin1String("findInvoiceByNumber");
}

// invoiceId is written only when both the parse and the lookup succeed; otherwise it keeps its
// value and the caller returns. findInvoiceById reads its value through parseIdValue, which also
// gets the run's last invoice id; findInvoiceByNumber reads a plain integer.
bool InvoiceCommands::findInvoiceId(const QString &key, const QString &value, int &invoiceId)
{
    Invoice invoice;
    int wanted = 0;
    bool ok;
    if (key == QLatin1String("findInvoiceById"))
        ok = m_cli->parseIdValue(key, value, m_cli->lastInvoiceId(), wanted) && m_cli->findInvoiceById(wanted, &invoice);
    else
        ok = m_cli->parseIntValue(key, value, wanted) && m_cli->findInvoiceByNumber(wanted, &invoice);
    if (ok)
        invoiceId = invoice.id;
    return ok;
}

// Always returns false, so a caller can assign its result to ok or test it to end the command.
bool InvoiceCommands::invalidParameter(const QString &key)
{
    m_cli->fail(CommandLineInterface::ExitCodeInvalidCommandLine,
                QStringLiteral("Virheellinen parametri: %1").arg(key));
    return false;
}

// Reports the query's last error as a database failure; returns false so the caller can return it
// directly.
bool InvoiceCommands::queryFailed()
{
    m_cli->fail(CommandLineInterface::ExitCodeDatabaseFailure, m_cli->query()->lastError());
    return false;
}

// As queryFailed, but with the database's error, for begin and commit.
bool InvoiceCommands::databaseFailed()
{
    m_cli->fail(CommandLineInterface::ExitCodeDatabaseFailure, m_cli->database()->lastError());
    return false;
}

// For a required key that none of the parameters gave; reported as an invalid value.
bool InvoiceCommands::missingParameter(const QString &message)
{
    m_cli->fail(CommandLineInterface::ExitCodeInvalidValue, message);
    return false;
}

// A customer's own reference number is used as it is; only when it is empty is one built from the
// settings' template for this invoice and customer, with a check digit appended. The two notice
// texts are expanded the same way into the properties t1 and t2, each set only when its result is
// not empty. Callers run this again whenever the customer or the number changes.
void InvoiceCommands::updateReferenceNumber(Invoice *invoice, Customer *customer)
{
    const Settings *settings = m_cli->registry()->settings();
    const TemplateStringHelper helper(m_cli->registry());
    invoice->referenceNumber = customer->referenceNumber;
    if (invoice->referenceNumber.isEmpty()) {
        const QString base = helper.substituteVariables(settings->referenceNumberTemplate(), invoice, customer);
        invoice->referenceNumber = Invoice::appendCheckDigitToReferenceNumber(base);
    }
    const QString noticeText1 = settings->property(QStringLiteral("invoiceForm/noticeText1"), QString()).toString();
    const QString noticeText2 = settings->property(QStringLiteral("invoiceForm/noticeText2"), QString()).toString();
    invoice->setPropertyIfNotEmpty(QStringLiteral("t1"), helper.substituteVariables(noticeText1, invoice, customer));
    invoice->setPropertyIfNotEmpty(QStringLiteral("t2"), helper.substituteVariables(noticeText2, invoice, customer));
}

// Moves the invoice's total by totalChange and its balance by balanceChange in one statement. When
// amountTooLarge is set, the statement is skipped and the result counts as 0 changed, so
// checkAmountChange reports the total as too large without writing anything.
bool InvoiceCommands::updateInvoiceAmounts(int invoiceId, long long totalChange, long long balanceChange,
                                           bool amountTooLarge)
{
    int number = 0;
    int total = 0;
    const int changed = amountTooLarge ? 0
                                       : m_cli->query()->addToInvoiceAmounts(invoiceId, totalChange, balanceChange,
                                                                             &number, &total);
    return checkAmountChange(changed, invoiceId, totalChange, number, total, amountTooLarge);
}

// changed is the update's result: below 0 a query failure, above 0 stored, 0 nothing changed.
// number and total are what the update reported for the invoice, and they are read only when it
// changed.
bool InvoiceCommands::checkAmountChange(int changed, int invoiceId, long long totalChange, int number, int total,
                                        bool amountTooLarge)
{
    Query *query = m_cli->query();
    if (changed < 0)
        return queryFailed();
    // A total that grows past what the window accepts is refused as there;
    // the command's transaction takes the change back.
    if (changed > 0 && totalChange > 0 && AmountLimits::isInvoiceTotalTooLarge(total)) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("Laskun %1 loppusumma ei saa ylittää 999 999,99.").arg(number));
        return false;
    }
    // A total above the limit that shrank or stayed the same also gets here: only a growing total
    // is refused.
    if (changed > 0) {
        m_cli->printDebugMessage(QStringLiteral("Tallennetaan laskun %1 tiedot").arg(number));
        return true;
    }
    // Nothing changed: the invoice is gone, or its amounts would not fit.
    if (!query->fetchInvoiceDetails(invoiceId))
        return queryFailed();
    if (!query->next()) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("Laskua ei löytynyt tunnisteella %1").arg(invoiceId));
        return false;
    }
    Invoice invoice;
    query->invoiceDetails(&invoice);
    // A change that would take the total past the limit may have been left
    // undone by the statement itself.
    const long long newTotal = invoice.totalAmount + totalChange;
    // newTotal is a long long, so the sum itself cannot wrap; a sum beyond int is not checked
    // against the limit. Such a sum, and every amountTooLarge case, gets the too-large message
    // below.
    if (!amountTooLarge && totalChange > 0 && newTotal <= std::numeric_limits<int>::max()
        && AmountLimits::isInvoiceTotalTooLarge(newTotal)) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("Laskun %1 loppusumma ei saa ylittää 999 999,99.").arg(invoice.number));
        return false;
    }
    // The amounts are stored as int cents; a wrapped total would be a wrong
    // invoice that looks right.
    m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                QStringLiteral("Laskun %1 loppusumma on liian suuri").arg(invoice.number));
    return false;
}

// A row (changesTotal) moves the total and the balance alike; a payment moves only the balance,
// the opposite way to its amount. previousInvoiceId is the invoice of the stored row or payment,
// -1 for a new one.
bool InvoiceCommands::updateInvoices(int invoiceId, int previousInvoiceId, long long newAmount,
                                     long long storedAmount, bool changesTotal, bool amountTooLarge)
{
    const auto update = [&](int id, long long change) {
        return updateInvoiceAmounts(id, changesTotal ? change : 0, changesTotal ? change : -change, amountTooLarge);
    };
    // -1 or the same invoice gets one update by the difference, so the stored amount is never
    // counted twice. For example, a payment edited from 100 to 150 gives change 50 and balance
    // -50; a new row of 30 gives +30 to both.
    if (previousInvoiceId < 0 || previousInvoiceId == invoiceId)
        return update(invoiceId, newAmount - (previousInvoiceId < 0 ? 0 : storedAmount));
    // A row or payment moved to another invoice leaves the one it came from
    // with a total and balance that still count it.
    return update(invoiceId, newAmount) && update(previousInvoiceId, -storedAmount);
}

namespace {

// A row total at the limit of int has been cut to it.
bool isCutRowTotal(int rowTotal)
{
    // A true result is passed on as amountTooLarge, so no amount is added for such a row.
    return rowTotal == std::numeric_limits<int>::max() || rowTotal == std::numeric_limits<int>::min();
}

} // namespace

// Builds an invoice from the settings' defaults, applies the keys in the order given, then
// numbers, checks and saves it. In edit mode findByInvoiceId or findByNumber reads the stored
// invoice into the same object the other keys write, so the order of the keys decides which value
// stands.
void InvoiceCommands::parseSaveInvoiceCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    // The settings give the defaults below and the reference number template.
    if (!m_cli->fetchBankAccounts() || !m_cli->fetchSettings())
        return;
    const bool editMode = mode == CommandLineInterface::SaveCommandModeEdit;
    const Settings *settings = m_cli->registry()->settings();

    Invoice invoice;
    // -1 marks no customer and, for number, a new invoice that takes the next free number; both
    // are settled after the keys.
    invoice.customerId = -1;
    invoice.type = 0;
    invoice.number = -1;
    invoice.date = QDate::currentDate();
    invoice.paymentTerms = settings->property(QStringLiteral("settings/paymentTerms"), QString()).toString();
    // The columns refuse null, so every text a new invoice may leave unset starts empty.
    makeNotNull(invoice.paymentTerms);
    invoice.interestOnArrears = settings->property(QStringLiteral("settings/interestOnArrears"), 0).toInt();
    invoice.delivery = QLatin1String("");
    invoice.buyerRef = QLatin1String("");
    invoice.sellerRef = QLatin1String("");
    invoice.referenceNumber = QLatin1String("");
    Customer customer;
    // A reference number given on the line is the one the caller wants,
    // whichever keys come after it: the customer and number keys and the
    // final numbering would otherwise replace it.
    QString explicitReferenceNumber;

    // A due date the terms cannot give leaves the one set before. A dueDate key after date or
    // paymentTerms stands; one before them may be replaced.
    const auto recomputeDueDate = [&invoice]() {
        const QDate dueDate = invoice.calculateDueDate();
        if (dueDate.isValid())
            invoice.dueDate = dueDate;
    };
    // Every customer key sets the id and rebuilds the reference number, since the customer's own
    // reference number replaces the template's.
    const auto takeCustomer = [&]() {
        invoice.customerId = customer.id;
        updateReferenceNumber(&invoice, &customer);
    };

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        bool ok = true;
        if (key == QLatin1String("findCustomerById")) {
            int id = 0;
            ok = m_cli->parseIdValue(key, value, m_cli->lastCustomerId(), id)
                 && m_cli->findCustomerById(id, &customer);
            if (ok)
                takeCustomer();
        } else if (key == QLatin1String("findCustomerByNumber")) {
            int number = 0;
            ok = m_cli->parseIntValue(key, value, number) && m_cli->findCustomerByNumber(number, &customer);
            if (ok)
                takeCustomer();
        } else if (key == QLatin1String("findCustomerByName")) {
            ok = m_cli->findCustomerByName(value, &customer);
            if (ok)
                takeCustomer();
        } else if (key == QLatin1String("type")) {
            // The type must lie between InvoiceTypeInvoice and InvoiceTypeDeliveryNote.
            ok = m_cli->parseIntValue(key, value, invoice.type);
            if (ok && (invoice.type < InvoiceTypeInvoice || invoice.type > InvoiceTypeDeliveryNote)) {
                m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                            QStringLiteral("Virheellinen laskun tyyppi: %1=%2").arg(key, value));
                ok = false;
            }
        } else if (key == QLatin1String("number")) {
            ok = m_cli->parseIntValue(key, value, invoice.number);
            // Numbers start at 1: invoice 0 would get the same reference as
            // invoice 1. A new invoice given a negative number takes the next
            // free one below; an invoice being edited keeps a number of its
            // own, so there a negative one is refused as well.
            if (ok && (invoice.number == 0 || (editMode && invoice.number < 0))) {
                m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                            QStringLiteral("Virheellinen laskun numero: %1=%2").arg(key, value));
                ok = false;
            }
            // The reference number is rebuilt with the new number; an explicit reference number
            // still replaces it later.
            if (ok)
                updateReferenceNumber(&invoice, &customer);
        } else if (key == QLatin1String("date")) {
            ok = m_cli->parseDateValue(key, value, invoice.date);
            if (ok)
                recomputeDueDate();
        } else if (key == QLatin1String("paymentTerms")) {
            invoice.paymentTerms = value;
            recomputeDueDate();
        } else if (key == QLatin1String("delivery")) {
            invoice.delivery = value;
        } else if (key == QLatin1String("deliveryDate")) {
            ok = m_cli->parseDateValue(key, value, invoice.deliveryDate);
        } else if (key == QLatin1String("buyerRef")) {
            invoice.buyerRef = value;
        } else if (key == QLatin1String("sellerRef")) {
            invoice.sellerRef = value;
        } else if (key == QLatin1String("interestOnArrears")) {
            // Read with two decimals into the int field.
            ok = m_cli->parseDecimalNumberValue(key, value, 2, invoice.interestOnArrears);
        } else if (key == QLatin1String("dueDate")) {
            ok = m_cli->parseDateValue(key, value, invoice.dueDate);
        } else if (key == QLatin1String("referenceNumber")) {
            // When the parsed reference number is empty, the computed one is rebuilt and used.
            ok = m_cli->parseReferenceNumber(key, value, explicitReferenceNumber);
            if (ok && explicitReferenceNumber.isEmpty())
                updateReferenceNumber(&invoice, &customer);
        } else if (editMode && key == QLatin1String("findByInvoiceId")) {
            int id = 0;
            ok = m_cli->parseIntValue(key, value, id) && m_cli->findInvoiceById(id, &invoice);
        } else if (editMode && key == QLatin1String("findByNumber")) {
            int number = 0;
            ok = m_cli->parseIntValue(key, value, number) && m_cli->findInvoiceByNumber(number, &invoice);
        } else {
            ok = invalidParameter(key);
        }
        // The first bad key ends the command before anything has been written.
        if (!ok)
            return;
    }

    // A new invoice without a valid due date gets one from its terms, or its own date when the
    // terms give none; an edited invoice keeps its stored one.
    if (!editMode && !invoice.dueDate.isValid()) {
        invoice.dueDate = invoice.calculateDueDate();
        if (!invoice.dueDate.isValid())
            invoice.dueDate = invoice.date;
    }
    if (invoice.customerId < 0) {
        missingParameter(QStringLiteral("Jokin parametreista findCustomerById, findCustomerByNumber tai "
                                        "findCustomerByName on pakollinen"));
        return;
    }
    if (editMode && invoice.id < 0) {
        missingParameter(QStringLiteral("Toinen parametreista findByInvoiceId tai findByNumber on pakollinen"));
        return;
    }
    Query *query = m_cli->query();
    CommandResponse &response = m_cli->response();
    // The saved id becomes the run's last invoice id, which later commands pass to parseIdValue.
    const auto respond = [&](const Invoice &saved) {
        m_cli->setLastInvoiceId(saved.id);
        response.startResponse(QStringLiteral("OK"));
        response.printInvoice(&saved);
        response.endResponse();
    };
    // Where the query writes alone, a new invoice numbered after the highest
    // number this run saw is saved in one statement, on the condition that
    // it is still the highest when the write lock is held. When another
    // program has numbered an invoice since, the number is read below.
    if (!editMode && invoice.number < 0 && query->writesAlone() && m_highestNumber >= 0
        && m_highestNumber < std::numeric_limits<int>::max()) {
        // For example, with m_highestNumber 41 the invoice gets 42, written only if 41 is still
        // the highest once the lock is held.
        Invoice next = invoice;
        next.number = m_highestNumber + 1;
        // The reference number must follow the number chosen here; an explicit one replaces it.
        updateReferenceNumber(&next, &customer);
        if (!explicitReferenceNumber.isEmpty())
            next.referenceNumber = explicitReferenceNumber;
        if (!checkDates(next))
            return;
        m_cli->printDebugMessage(QStringLiteral("Tallennetaan laskun %1 tiedot").arg(next.number));
        // Below 0 is a failure; 0 means the condition failed and nothing was written, so the code
        // falls through to the transaction path with invoice.number still -1.
        const int saved = query->addInvoiceAfter(&next, m_highestNumber);
        if (saved < 0) {
            queryFailed();
            return;
        }
        if (saved > 0) {
            m_highestNumber = next.number;
            respond(next);
            return;
        }
    }
    // The number is read and the invoice saved in one write transaction
    // (the command's own, where it has one).
    Transaction transaction(m_cli->database());
    if (!transaction.begin()) {
        databaseFailed();
        return;
    }
    // A number after the highest, read inside the write transaction, is
    // free: no invoice needs to be looked for.
    bool numberIsFree = false;
    // Still -1 for a new invoice given no number key, including one the one-statement save above
    // could not write.
    if (invoice.number < 0) {
        const int next = query->nextInvoiceNumber();
        if (next < 0) {
            queryFailed();
            return;
        }
        // The highest is the largest number there is.
        if (next == 0) {
            m_cli->fail(CommandLineInterface::ExitCodeInvalidValue, query->lastError());
            return;
        }
        numberIsFree = true;
        invoice.number = next;
        updateReferenceNumber(&invoice, &customer);
    }
    // An explicit reference number wins over each computed one, whichever key came last.
    if (!explicitReferenceNumber.isEmpty())
        invoice.referenceNumber = explicitReferenceNumber;
    // A number given on the line, or an edited invoice's own, must be checked against the others;
    // a number just read needs no check.
    if (!checkDates(invoice) || (!numberIsFree && !checkNumberIsFree(invoice)))
        return;

    m_cli->printDebugMessage(QStringLiteral("Tallennetaan laskun %1 tiedot").arg(invoice.number));
    if (!query->saveInvoice(&invoice)) {
        queryFailed();
        return;
    }
    if (!transaction.commit()) {
        databaseFailed();
        return;
    }
    // Only a number read under the lock updates m_highestNumber; a number given on the line could
    // be lower than the highest and must not lower it.
    if (numberIsFree)
        m_highestNumber = invoice.number;
    respond(invoice);
}

// Stops at the first of date, due date and delivery date that is later than the last date; an
// invalid, unset date passes.
bool InvoiceCommands::checkDates(const Invoice &invoice)
{
    // The database stores years of four digits; a later date would be
    // stored as no date at all.
    const QDate lastDate(9999, 12, 31);
    const auto tooLate = [&](const QDate &date, const QString &what) {
        if (!date.isValid() || date <= lastDate)
            return false;
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("%1 on myöhäisempi kuin suurin tallennettava päivämäärä %2")
                        .arg(what, lastDate.toString(Qt::ISODate)));
        return true;
    };
    return !tooLate(invoice.date, QStringLiteral("Päivämäärä"))
           && !tooLate(invoice.dueDate, QStringLiteral("Eräpäivä"))
           && !tooLate(invoice.deliveryDate, QStringLiteral("Toimituspäivä"));
}

bool InvoiceCommands::checkNumberIsFree(const Invoice &invoice)
{
    // The command runs in a write transaction: no other program can take
    // the number between this check and the save.
    InvoiceCriteria criteria;
    criteria.number = invoice.number;
    Query *query = m_cli->query();
    if (!query->fetchInvoiceDetails(&criteria))
        return queryFailed();
    // Every invoice with this number is read; any one other than the invoice being saved takes the
    // number, so an edited invoice may keep its own.
    bool taken = false;
    Invoice other;
    while (query->next()) {
        query->invoiceDetails(&other);
        taken = taken || other.id != invoice.id;
    }
    if (taken) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("Laskun numero %1 on jo käytössä").arg(invoice.number));
        return false;
    }
    return true;
}

// In find mode prints the matching invoices, with their rows and payments when asked; in the other
// mode removes them. parseInvoiceCriteriaParam's result is read as below 0 to end the command, 0
// for a key that is not a criterion, above 0 for one it used.
void InvoiceCommands::parseFindInvoicesCommand(QStringList &arguments,
        CommandLineInterface::FindCommandMode mode)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    const bool findMode = mode == CommandLineInterface::FindCommandModeFind;
    InvoiceCriteria criteria;
    bool withItems = false;
    bool withPayments = false;

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const int used = m_cli->parseInvoiceCriteriaParam(key, parameter.second, &criteria);
        if (used < 0)
            return;
        if (used > 0)
            continue;
        if (findMode && key == QLatin1String("invoiceItems"))
            withItems = true;
        else if (findMode && key == QLatin1String("payments"))
            withPayments = true;
        else if (!invalidParameter(key))
            return;
    }

    Query *query = m_cli->query();
    // Each fetch replaces the query's results, so rows and payments are read in full and grouped
    // by invoice id before the invoices are fetched.
    QHash<int, QVector<InvoiceItem>> items;
    if (withItems) {
        if (!query->fetchInvoiceItems(&criteria)) {
            queryFailed();
            return;
        }
        InvoiceItem item;
        while (query->next()) {
            query->invoiceItem(&item);
            items[item.invoiceId].append(item);
        }
    }
    QHash<int, QVector<Payment>> payments;
    if (withPayments) {
        // Empty payment criteria: every payment of the matching invoices.
        PaymentCriteria paymentCriteria;
        if (!query->fetchPayments(&paymentCriteria, &criteria)) {
            queryFailed();
            return;
        }
        Payment payment;
        while (query->next()) {
            query->payment(&payment);
            payments[payment.invoiceId].append(payment);
        }
    }
    if (!query->fetchInvoiceDetails(&criteria)) {
        queryFailed();
        return;
    }

    CommandResponse &response = m_cli->response();
    if (findMode) {
        response.startResponse(QStringLiteral("OK"));
        Invoice invoice;
        while (query->next()) {
            query->invoiceDetails(&invoice);
            response.printInvoice(&invoice);
            // Each invoice's rows and payments come last first.
            const QVector<InvoiceItem> invoiceItems = items.value(invoice.id);
            for (auto item = invoiceItems.crbegin(); item != invoiceItems.crend(); ++item)
                response.printInvoiceItem(&*item);
            const QVector<Payment> invoicePayments = payments.value(invoice.id);
            for (auto payment = invoicePayments.crbegin(); payment != invoicePayments.crend(); ++payment)
                response.printPayment(&*payment);
        }
        response.endResponse();
        return;
    }

    // The ids are collected first, since the removals use the same query whose results are being
    // read.
    QVector<int> invoiceIds;
    Invoice invoice;
    while (query->next()) {
        query->invoiceDetails(&invoice);
        invoiceIds.append(invoice.id);
    }
    // Each invoice goes whole or not at all; those removed before a failure
    // stay removed.
    for (const int id : qAsConst(invoiceIds)) {
        Transaction transaction(m_cli->database());
        if (!transaction.begin()) {
            databaseFailed();
            return;
        }
        // The rows and payments go with the invoice, so none is left for an invoice that no longer
        // exists.
        if (!query->deleteInvoiceItems(id) || !query->deletePayments(id) || !query->deleteInvoice(id)) {
            queryFailed();
            return;
        }
        if (!transaction.commit()) {
            databaseFailed();
            return;
        }
    }
    response.startResponse(QStringLiteral("OK"));
    // The count of invoices matched, all of which were removed once this point is reached.
    response.printNumRemoved(invoiceIds.size());
    response.endResponse();
}

// Adds a row to an invoice or edits a stored one, then moves the invoice's total and balance by
// the change in the row total. A product key writes the product into the same row the other keys
// write, so keys after it override what it set.
void InvoiceCommands::parseSaveInvoiceItemCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    const bool editMode = mode == CommandLineInterface::SaveCommandModeEdit;
    // The lookups read inside the transaction too: what they found is what
    // the recomputation sees. A new row that the query saves in a
    // transaction of its own needs none here: its statement finds the
    // invoice and the row number itself.
    Transaction transaction(m_cli->database());
    // When no transaction begins, commit below returns true at once.
    if ((editMode || !m_cli->query()->writesAlone()) && !transaction.begin()) {
        databaseFailed();
        return;
    }
    InvoiceItem item;
    item.text = QLatin1String("");
    int storedInvoiceId = -1;
    // What the stored row counted in its invoice's total.
    int storedRowTotal = 0;
    // A new row's invoice given by id is not read on its own: the save finds
    // it, or finds it missing, in the same statement. A failure before the
    // save looks it up first, so that the command reports what it would
    // have reported had the invoice been read at its key.
    int uncheckedInvoiceId = -1;
    // Runs the deferred lookup at most once and clears it, so a later key or stop does not repeat
    // it. The invoice found is discarded; only the check matters.
    const auto checkInvoice = [&]() {
        if (uncheckedInvoiceId < 0)
            return true;
        Invoice invoice;
        const int id = uncheckedInvoiceId;
        uncheckedInvoiceId = -1;
        return m_cli->findInvoiceById(id, &invoice);
    };
    const auto stop = [&]() { checkInvoice(); };

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        bool ok = true;
        if (!editMode && key == QLatin1String("findInvoiceById")) {
            int id = -1;
            // An earlier unchecked id is checked before this key replaces it.
            ok = checkInvoice() && m_cli->parseIdValue(key, value, m_cli->lastInvoiceId(), id);
            Invoice none;
            // An id that no invoice can have fails at once, as the lookup does.
            if (ok && id < 0)
                ok = m_cli->findInvoiceById(id, &none);
            if (ok) {
                uncheckedInvoiceId = id;
                item.invoiceId = id;
            }
        } else if (isInvoiceKey(key)) {
            // In edit mode both invoice keys, and in new mode findInvoiceByNumber, read the
            // invoice at once.
            ok = checkInvoice() && findInvoiceId(key, value, item.invoiceId);
        } else if (key == QLatin1String("findProductById")) {
            int id = 0;
            Product product;
            ok = m_cli->parseIdValue(key, value, m_cli->lastProductId(), id) && m_cli->findProductById(id, &product);
            if (ok)
                product.toInvoiceItem(&item);
        } else if (key == QLatin1String("findProductByNumber")) {
            Product product;
            ok = m_cli->findProductByNumber(value, &product);
            if (ok)
                product.toInvoiceItem(&item);
        } else if (key == QLatin1String("quantity")) {
            // Quantity and the two amounts are read with four decimals, the discount with two.
            ok = m_cli->parseDecimalNumberValue(key, value, 4, item.quantity);
        } else if (key == QLatin1String("unitCode")) {
            item.unitCode = value;
        } else if (key == QLatin1String("amountVatIncluded")) {
            long long amount = 0;
            ok = m_cli->parseDecimalNumberValue(key, value, 4, amount);
            if (ok)
                item.setAmountVatIncluded(amount);
        } else if (key == QLatin1String("amountVatExcluded")) {
            long long amount = 0;
            ok = m_cli->parseDecimalNumberValue(key, value, 4, amount);
            if (ok)
                item.setAmountVatExcluded(amount);
        } else if (key == QLatin1String("discount")) {
            ok = m_cli->parseDecimalNumberValue(key, value, 2, item.discount);
            // The window keeps a discount between 0 % and 100 %.
            if (ok && (item.discount < 0 || item.discount > Constants::percentageScale * Constants::percentageScale)) {
                m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                            QStringLiteral("Alennuksen on oltava 0–100 %: %1=%2").arg(key, value));
                ok = false;
            }
        } else if (key == QLatin1String("text")) {
            item.text = value;
        } else if (editMode
                   && (key == QLatin1String("findInvoiceItemById")
                       || key == QLatin1String("findByInvoiceItemId"))) {
            // The help names the key as the removal does; the older name stays valid.
            int id = 0;
            ok = m_cli->parseIntValue(key, value, id) && m_cli->findInvoiceItemById(id, &item);
            if (ok) {
                // The stored row replaces what the keys before this one set; the keys after it
                // change the row.
                storedInvoiceId = item.invoiceId;
                storedRowTotal = item.totalAmountVatIncluded();
            }
        } else {
            ok = invalidParameter(key);
        }
        if (!ok) {
            stop();
            return;
        }
    }

    if (editMode && item.id < 0) {
        missingParameter(QStringLiteral("Parametri findInvoiceItemById on pakollinen"));
        return;
    }
    // In edit mode the stored row supplies its invoice unless a key moved it.
    if (item.invoiceId < 0) {
        missingParameter(QStringLiteral("Toinen parametreista findInvoiceById tai findInvoiceByNumber on pakollinen"));
        return;
    }
    // A row needs a product; an edited row keeps its stored product name.
    if (item.productName.isEmpty()) {
        missingParameter(QStringLiteral("Toinen parametreista findProductById tai findProductByNumber on pakollinen"));
        stop();
        return;
    }
    // The window's limits: a row it would refuse is refused here too.
    if (AmountLimits::isInvoiceItemTooLarge(item)) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("Laskurivin määrä, à-hinta tai summa ei saa ylittää 999 999,99."));
        stop();
        return;
    }
    makeNotNull(item.productNumber);
    makeNotNull(item.unitCode);
    makeNotNull(item.text);
    const int rowTotal = item.totalAmountVatIncluded();
    if (!editMode) {
        // The row after the invoice's last, with the invoice's new amounts.
        m_cli->printDebugMessage(
            QStringLiteral("Tallennetaan laskurivin %1 %2 tiedot").arg(item.productNumber, item.productName));
        int number = 0;
        int total = 0;
        // With a cut total the statement is skipped, so checkAmountChange reports the row as too
        // large without writing it.
        const bool cut = isCutRowTotal(rowTotal);
        const int changed = cut ? 0 : m_cli->query()->addInvoiceItem(&item, rowTotal, &number, &total);
        if (!checkAmountChange(changed, item.invoiceId, rowTotal, number, total, cut))
            return;
    } else if (!saveEditedInvoiceItem(item, storedInvoiceId, storedRowTotal)) {
        return;
    }
    // For a new row saved without a transaction of this object, commit returns true at once.
    if (!transaction.commit()) {
        databaseFailed();
        return;
    }
    // The run's last row id, for later commands.
    m_cli->setLastInvoiceItemId(item.id);

    CommandResponse &response = m_cli->response();
    response.startResponse(QStringLiteral("OK"));
    response.printInvoiceItem(&item);
    response.endResponse();
}

// Saves the row, then corrects the amounts of its invoice, and of the invoice it came from when it
// moved. For example, a row of 20 moved from invoice A to B gives B +20 to its total and balance
// and A -20.
bool InvoiceCommands::saveEditedInvoiceItem(InvoiceItem &item, int storedInvoiceId, int storedRowTotal)
{
    // A row moved to another invoice comes after that invoice's last: rows
    // of equal number would come in no fixed order.
    if (item.invoiceId != storedInvoiceId) {
        // Writes the next free row number into item.rowNumber.
        if (!m_cli->query()->nextInvoiceItemRowNumber(item.invoiceId, item.rowNumber))
            return queryFailed();
    }

    m_cli->printDebugMessage(
        QStringLiteral("Tallennetaan laskurivin %1 %2 tiedot").arg(item.productNumber, item.productName));
    if (!m_cli->query()->saveInvoiceItem(&item))
        return queryFailed();
    const int rowTotal = item.totalAmountVatIncluded();
    // A cut new or stored total skips the amount update and reports too large; the caller's
    // transaction then takes back the save.
    const bool rowTooLarge = isCutRowTotal(rowTotal) || isCutRowTotal(storedRowTotal);
    return updateInvoices(item.invoiceId, storedInvoiceId, rowTotal, storedRowTotal, true, rowTooLarge);
}

// Removes one row by id and takes its total off its invoice's total and balance. An id that
// matches no row removes nothing and reports 0.
void InvoiceCommands::parseRemoveInvoiceItemCommand(QStringList &arguments)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    int id = -1;

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        bool ok = true;
        if (key == QLatin1String("findByInvoiceItemId"))
            ok = m_cli->parseIdValue(key, parameter.second, m_cli->lastInvoiceItemId(), id);
        else
            ok = invalidParameter(key);
        if (!ok)
            return;
    }
    if (id < 0) {
        missingParameter(QStringLiteral("Parametri findByInvoiceItemId on pakollinen"));
        return;
    }

    Query *query = m_cli->query();
    // The read, the removal and the new amounts go together, so the removed row is the one whose
    // total is taken off.
    Transaction transaction(m_cli->database());
    if (!transaction.begin()) {
        databaseFailed();
        return;
    }
    if (!query->fetchInvoiceItem(id)) {
        queryFailed();
        return;
    }
    int removed = 0;
    if (query->next()) {
        InvoiceItem item;
        query->invoiceItem(&item);
        if (!query->deleteInvoiceItem(id)) {
            queryFailed();
            return;
        }
        removed = 1;
        // The invoice would otherwise keep charging for the row.
        const int rowTotal = item.totalAmountVatIncluded();
        // The total and the balance both fall by the row total; a cut total stops the command and
        // the transaction takes the removal back.
        if (!updateInvoiceAmounts(item.invoiceId, -rowTotal, -rowTotal, isCutRowTotal(rowTotal)))
            return;
    }
    if (!transaction.commit()) {
        databaseFailed();
        return;
    }

    CommandResponse &response = m_cli->response();
    response.startResponse(QStringLiteral("OK"));
    response.printNumRemoved(removed);
    response.endResponse();
}

// Saves a new or edited payment, then moves the balance of its invoice, and of the invoice it came
// from when it moved. In edit mode findByPaymentId reads the stored payment over what earlier keys
// set.
void InvoiceCommands::parseSavePaymentCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    // The lookups read inside the transaction too: what they found is what
    // the recomputation sees.
    Transaction transaction(m_cli->database());
    if (!transaction.begin()) {
        databaseFailed();
        return;
    }
    const bool editMode = mode == CommandLineInterface::SaveCommandModeEdit;
    Payment payment;
    int storedInvoiceId = -1;
    // What the stored payment took off its invoice's balance.
    int storedAmount = 0;

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        bool ok = true;
        if (isInvoiceKey(key)) {
            ok = findInvoiceId(key, value, payment.invoiceId);
        } else if (key == QLatin1String("date")) {
            ok = m_cli->parseDateValue(key, value, payment.date);
        } else if (key == QLatin1String("findBankAccountById")) {
            int id = 0;
            BankAccount bankAccount;
            ok = m_cli->parseIdValue(key, value, m_cli->lastBankAccountId(), id)
                 && m_cli->findBankAccountById(id, &bankAccount);
            if (ok)
                payment.bankAccountId = bankAccount.id;
        } else if (key == QLatin1String("findBankAccountByName")) {
            BankAccount bankAccount;
            ok = m_cli->findBankAccountByName(value, &bankAccount);
            if (ok)
                payment.bankAccountId = bankAccount.id;
        } else if (key == QLatin1String("amount")) {
            ok = m_cli->parseDecimalNumberValue(key, value, 2, payment.amount);
        } else if (editMode && key == QLatin1String("findByPaymentId")) {
            int id = 0;
            ok = m_cli->parseIntValue(key, value, id) && m_cli->findPaymentById(id, &payment);
            if (ok) {
                storedInvoiceId = payment.invoiceId;
                storedAmount = payment.amount;
            }
        } else {
            ok = invalidParameter(key);
        }
        if (!ok)
            return;
    }

    // A payment with no date key, or an invalid one, is dated today.
    if (!payment.date.isValid())
        payment.date = QDate::currentDate();
    if (payment.invoiceId < 0) {
        missingParameter(QStringLiteral("Parametri findInvoiceById on pakollinen"));
        return;
    }
    if (editMode && payment.id < 0) {
        missingParameter(QStringLiteral("Parametri findByPaymentId on pakollinen"));
        return;
    }

    m_cli->printDebugMessage(QStringLiteral("Tallennetaan maksusuorituksen tiedot"));
    if (!m_cli->query()->savePayment(&payment)) {
        queryFailed();
        return;
    }
    // Payments never move the total, so no amountTooLarge is passed.
    if (!updateInvoices(payment.invoiceId, storedInvoiceId, payment.amount, storedAmount, false, false))
        return;
    if (!transaction.commit()) {
        databaseFailed();
        return;
    }

    CommandResponse &response = m_cli->response();
    response.startResponse(QStringLiteral("OK"));
    response.printPayment(&payment);
    response.endResponse();
}

// In find mode prints the matching payments; in the other mode removes them and gives their
// amounts back to the invoices' balances. Each key is tried first as an invoice criterion, then as
// a payment criterion; a key that neither takes is invalid.
void InvoiceCommands::parseFindPaymentsCommand(QStringList &arguments,
        CommandLineInterface::FindCommandMode mode)
{
    if (!m_cli->openDatabase(-1, true))
        return;
    InvoiceCriteria invoiceCriteria;
    PaymentCriteria paymentCriteria;

    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        int used = m_cli->parseInvoiceCriteriaParam(key, value, &invoiceCriteria);
        if (used == 0)
            used = m_cli->parsePaymentCriteriaParam(key, value, &paymentCriteria);
        if (used < 0 || (used == 0 && !invalidParameter(key)))
            return;
    }

    Query *query = m_cli->query();
    if (!query->fetchPayments(&paymentCriteria, &invoiceCriteria)) {
        queryFailed();
        return;
    }
    // The payments are read in full first, since the removals use the same query.
    QVector<Payment> payments;
    Payment payment;
    while (query->next()) {
        query->payment(&payment);
        payments.append(payment);
    }

    CommandResponse &response = m_cli->response();
    if (mode == CommandLineInterface::FindCommandModeFind) {
        response.startResponse(QStringLiteral("OK"));
        for (const Payment &found : qAsConst(payments))
            response.printPayment(&found);
        response.endResponse();
        return;
    }

    // The removal and the new balances of the invoices are stored together,
    // so that no balance counts a removed payment.
    Transaction transaction(m_cli->database());
    if (!transaction.begin()) {
        databaseFailed();
        return;
    }
    // Each invoice's balance grows by what its removed payments took off it.
    QVector<int> invoiceIds;
    // Each invoice appears once in invoiceIds, in the order its first payment was met, with the
    // sum of its removed payments here.
    QHash<int, long long> removedAmounts;
    for (const Payment &found : qAsConst(payments)) {
        if (!query->deletePayment(found.id)) {
            queryFailed();
            return;
        }
        if (!removedAmounts.contains(found.invoiceId))
            invoiceIds.append(found.invoiceId);
        removedAmounts[found.invoiceId] += found.amount;
    }
    for (const int invoiceId : qAsConst(invoiceIds)) {
        // The total stays; the balance rises by the sum removed. For example, removing payments of
        // 30 and 20 from one invoice raises its balance by 50 in one update.
        if (!updateInvoiceAmounts(invoiceId, 0, removedAmounts.value(invoiceId)))
            return;
    }
    if (!transaction.commit()) {
        databaseFailed();
        return;
    }
    response.startResponse(QStringLiteral("OK"));
    // The count of payments matched, all of which were removed once this point is reached.
    response.printNumRemoved(payments.size());
    response.endResponse();
}
