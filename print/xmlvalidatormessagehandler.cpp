#include "xmlvalidatormessagehandler.h"

#include "core/loggingcategories.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSourceLocation>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// The validator describes a finding as a small XHTML fragment; users read
// its text.
QString plainText(const QString &description)
{
    QXmlStreamReader reader(description);
    QString text;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    }
    if (reader.hasError() && text.isEmpty())
        return description;
    return text;
}

struct FieldGuide
{
    const char *element;
    const char *text;
};

// Where the user enters what each identifier element of a Finvoice message
// is written from, for the elements that a company or a customer without
// e-invoicing details leaves empty or malformed. The first one named in a
// finding is the one it is about.
const FieldGuide fieldGuides[] = {
    {"FromIdentifier", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Oma verkkolaskuosoite puuttuu tai on virheellinen. Kirjoita se Laskujen vienti -ikkunan "
        "Finvoice-asetusten kenttään Oma verkkolaskuosoite.")},
    {"FromIntermediator", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Välittäjän tunnus puuttuu tai on virheellinen. Kirjoita se Laskujen vienti -ikkunan "
        "Finvoice-asetusten kenttään Välittäjän tunnus.")},
    {"ToIdentifier", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Asiakkaan verkkolaskuosoite puuttuu tai on virheellinen. Kirjoita se asiakkaan tietojen kenttään "
        "Verkkolaskuosoite (Muokkaa > Asiakkaat) tai Laskujen vienti -ikkunan kenttään "
        "Vastaanottajan oletusosoite.")},
    {"ToIntermediator", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Asiakkaan verkkolaskuvälittäjä puuttuu tai on virheellinen. Kirjoita se asiakkaan tietojen kenttään "
        "Verkkolaskuvälittäjä (Muokkaa > Asiakkaat).")},
    {"SellerOrganisationUnitNumber", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Oma OVT-tunnus on virheellinen. Korjaa se Laskujen vienti -ikkunan Finvoice-asetusten kenttään "
        "Oma OVT-tunnus.")},
    {"EpiPaymentInstructionId", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Laskutusaiheen koodi on virheellinen. Korjaa se Laskujen vienti -ikkunan Finvoice-asetusten kenttään "
        "Laskutusaiheen koodi.")},
    {"BuyerOrganisationUnitNumber", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Asiakkaan OVT-tunnus on virheellinen. Korjaa se asiakkaan tietojen kenttään OVT-tunnus "
        "(Muokkaa > Asiakkaat).")},
    {"BuyerPartyIdentifier", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Asiakkaan Y-tunnus on virheellinen. Korjaa se asiakkaan tietojen kenttään Y-tunnus / VAT "
        "(Muokkaa > Asiakkaat).")},
    {"BuyerOrganisationTaxCode", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Asiakkaan VAT-numero on virheellinen. Korjaa se asiakkaan tietojen kenttään Y-tunnus / VAT "
        "(Muokkaa > Asiakkaat).")},
    {"SellerPartyIdentifier", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Oma Y-tunnus on virheellinen. Korjaa se perustietojen kenttään Y-tunnus (Muokkaa > Perustiedot).")},
    {"SellerOrganisationTaxCode", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Oma VAT-numero on virheellinen. Korjaa se perustietojen kenttään VAT-numero (Muokkaa > Perustiedot).")},
    {"SellerAccountID", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Pankkitilin IBAN-numero puuttuu tai on virheellinen. Korjaa se kohdassa Muokkaa > Pankkitilit.")},
    {"EpiAccountID", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Pankkitilin IBAN-numero puuttuu tai on virheellinen. Korjaa se kohdassa Muokkaa > Pankkitilit.")},
    {"SellerBic", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Pankkitilin BIC-tunnus puuttuu tai on virheellinen. Korjaa se kohdassa Muokkaa > Pankkitilit.")},
    {"EpiBfiIdentifier", QT_TRANSLATE_NOOP("XmlValidatorMessageHandler",
        "Pankkitilin BIC-tunnus puuttuu tai on virheellinen. Korjaa se kohdassa Muokkaa > Pankkitilit.")},
};

// The guide of the first identifier element that the finding names, or an
// empty text. The names are whole words: at the leftmost match, only the
// element named there can match.
QString fieldGuide(const QString &finding)
{
    static const QRegularExpression elementNames = [] {
        QStringList names;
        for (const FieldGuide &guide : fieldGuides)
            names << QLatin1String(guide.element);
        return QRegularExpression(QStringLiteral("\\b(%1)\\b").arg(names.join(QLatin1Char('|'))));
    }();
    const QRegularExpressionMatch match = elementNames.match(finding);
    if (!match.hasMatch())
        return QString();
    for (const FieldGuide &guide : fieldGuides) {
        if (match.capturedRef(1) == QLatin1String(guide.element))
            return QCoreApplication::translate("XmlValidatorMessageHandler", guide.text);
    }
    return QString();
}

} // namespace

XmlValidatorMessageHandler::XmlValidatorMessageHandler(QObject *parent)
    : QAbstractMessageHandler(parent)
    , m_format(QCoreApplication::translate("XmlScriptEngine", "%1, rivi %2: %3"))
{
}

QStringList XmlValidatorMessageHandler::messages() const
{
    return m_messages;
}

void XmlValidatorMessageHandler::handleMessage(QtMsgType type, const QString &description, const QUrl &identifier,
                                               const QSourceLocation &sourceLocation)
{
    Q_UNUSED(type)
    Q_UNUSED(identifier)
    QString text = plainText(description);
    if (text.endsWith(QLatin1String("..")))
        text.chop(1);
    // The validator's own words, in English, follow the Finnish guide of
    // the field, for whoever needs the exact rule.
    const QString guide = fieldGuide(text);
    if (!guide.isEmpty())
        text = QCoreApplication::translate("XmlValidatorMessageHandler", "%1 (Tarkistus: %2)").arg(guide, text);
    const QString line = m_format.arg(sourceLocation.uri().path(), QString::number(sourceLocation.line()), text);
    qCWarning(logScript).noquote() << "Validointivirhe:" << line;
    m_messages.append(line);
}
