/*
 * Checks customer and product texts against the database column sizes, counting code points, and
 * builds the user's messages for an overlong field, a NUL character or a customer number that
 * cannot be given. Each record check lists its fields as label, text and limit and hands the list
 * to firstTooLong, which stops at the first field over its limit.
 */
#include "recordlimits.h"

#include "core/customer.h"
#include "core/product.h"

#include <limits>

namespace {

// Holds a reference to the record's text, so an array of these must not outlive the record it was
// built from.
struct Field {
    const char *label;
    const QString &text;
    int limit;
};

// The first field longer than its limit, as "label, length, limit"; false
// when all fit.
template<typename Fields>
bool firstTooLong(const Fields &fields, const char **label, int *length, int *limit)
{
    for (const Field &field : fields) {
        // size() counts UTF-16 units and is never below the code point count, so a text within its
        // limit in units surely fits and the slower count is skipped. For example, 12 units
        // holding one surrogate pair are 11 characters.
        if (field.text.size() <= field.limit)
            continue;
        const int characters = RecordLimits::length(field.text);
        if (characters > field.limit) {
            *label = field.label;
            *length = characters;
            *limit = field.limit;
            return true;
        }
    }
    return false;
}

} // namespace

int RecordLimits::length(const QString &text)
{
    int surrogatePairs = 0;
    for (const QChar c : text) {
        // Each surrogate pair holds one low surrogate, so counting them gives the pairs to
        // subtract: "a😀" is 3 units and 2 characters.
        if (c.isLowSurrogate())
            ++surrogatePairs;
    }
    return text.size() - surrogatePairs;
}

bool RecordLimits::containsNulCharacter(const QString &text)
{
    return text.contains(QChar(0));
}

QString RecordLimits::nulCharacterError(const QString &field)
{
    return tr("%1 sisältää NUL-merkin").arg(field);
}

int RecordLimits::nextNumber(int highest)
{
    // Compared before adding, because highest + 1 at the int maximum would overflow a signed int.
    return highest < std::numeric_limits<int>::max() ? highest + 1 : 0;
}

QString RecordLimits::noCustomerNumberLeft()
{
    return tr("Uutta asiakasnumeroa ei voi antaa, koska suurin mahdollinen numero %1 on jo käytössä.")
        .arg(std::numeric_limits<int>::max());
}

QString RecordLimits::customerError(const Customer &customer)
{
    // Labelled as the customer table's columns.
    const Field fields[] = {
        {QT_TR_NOOP("Nimi"), customer.name, customerName},
        {QT_TR_NOOP("Lähiosoite"), customer.streetName, customerText},
        {QT_TR_NOOP("Postinumero"), customer.postCode, customerPostCode},
        {QT_TR_NOOP("Postitoimipaikka"), customer.townName, customerText},
        {QT_TR_NOOP("Maa"), customer.country, customerText},
        {QT_TR_NOOP("Yhteyshenkilö"), customer.contact, customerText},
        {QT_TR_NOOP("Sähköpostiosoite"), customer.emailAddress, customerText},
        {QT_TR_NOOP("Puhelinnumero"), customer.phoneNumber, customerText},
        {QT_TR_NOOP("Y-tunnus / VAT"), customer.vatNumber, customerVatNumber},
        {QT_TR_NOOP("Viitenumero"), customer.referenceNumber, customerReferenceNumber},
        {QT_TR_NOOP("Maksuehdot"), customer.paymentTerms, customerText},
    };
    const char *label = nullptr;
    int length = 0;
    int limit = 0;
    if (!firstTooLong(fields, &label, &length, &limit))
        return QString();
    // The label stays untranslated in the field array and is translated only here.
    return tr("Asiakkaan %1 kenttä \"%2\" on liian pitkä: %3 merkkiä, enintään %4.")
        .arg(customer.number)
        .arg(tr(label))
        .arg(length)
        .arg(limit);
}

QString RecordLimits::productError(const Product &product)
{
    // Labelled as the product table's columns.
    const Field fields[] = {
        {QT_TR_NOOP("Nro"), product.number, productNumber},
        {QT_TR_NOOP("Nimi"), product.name, productName},
        {QT_TR_NOOP("Yksikkö"), product.unitCode, productUnitCode},
        {QT_TR_NOOP("Tuoteryhmä"), product.category, productCategory},
    };
    const char *label = nullptr;
    int length = 0;
    int limit = 0;
    if (!firstTooLong(fields, &label, &length, &limit))
        return QString();
    return tr("Tuotteen %1 kenttä \"%2\" on liian pitkä: %3 merkkiä, enintään %4.")
        .arg(product.number)
        .arg(tr(label))
        .arg(length)
        .arg(limit);
}
