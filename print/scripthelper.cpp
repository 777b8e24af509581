#include "scripthelper.h"

#include "core/printscript.h"
#include "core/printscripttype.h"
#include "core/settings.h"
#include "db/registry.h"
#include "util/ecmascriptengine.h"
#include "util/scriptloader.h"

#include <QStringList>
#include <QVariant>

// Resources of a static library must be registered by hand, and only from
// outside any namespace. ScriptLoader reads them, but they are compiled into
// this layer (resources/scripts.qrc), and every program loads them through
// a helper.
static void initScriptResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(scripts);
        return true;
    }();
    Q_UNUSED(registered)
}

namespace {

const char invoiceScriptProperty[] = "printScripts/invoice";
const char defaultInvoiceResource[] = "invoice";

// The engine's loader, which the callers set before loading; a loader on the
// same registry serves an engine that has none.
class EngineLoader
{
public:
    EngineLoader(ECMAScriptEngine *engine, Registry *registry)
        : m_fallback(registry)
        , m_loader(engine->scriptLoader() ? engine->scriptLoader() : &m_fallback)
    {
    }

    const ScriptLoader *operator->() const { return m_loader; }

private:
    Q_DISABLE_COPY(EngineLoader)

    ScriptLoader m_fallback;
    const ScriptLoader *m_loader;
};

} // namespace

ScriptHelper::ScriptHelper(Registry *registry)
    : m_registry(registry)
{
    initScriptResources();
}

bool ScriptHelper::loadInvoiceScript(ECMAScriptEngine *engine) const
{
    const QVariant value = m_registry->settings()->property(QLatin1String(invoiceScriptProperty), -1);
    bool ok = false;
    const int id = value.toString().toInt(&ok);
    return loadInvoiceScript(engine, ok ? id : -1);
}

bool ScriptHelper::loadInvoiceScript(ECMAScriptEngine *engine, int id) const
{
    if (!engine)
        return false;
    if (id > 0) {
        const QByteArray source = EngineLoader(engine, m_registry)->loadScriptById(id);
        if (!source.isNull())
            return engine->evaluate(source);
    }
    // A stored script deleted since it was chosen falls back to the first
    // built-in layout without an error, as do ids no built-in layout has.
    const QStringList names = m_registry->builtInPrintScriptFilenames();
    const long long index = -1LL - id;
    const QString name = id <= -1 && index < names.size() ? names.at(int(index))
                                                          : QString::fromLatin1(defaultInvoiceResource);
    return loadFromResource(engine, name);
}

bool ScriptHelper::loadFinvoiceScript(ECMAScriptEngine *engine) const
{
    if (!engine)
        return false;
    const int index = m_registry->printScriptIndexByType(PrintScriptType::finvoice());
    if (index >= 0) {
        const QByteArray source = EngineLoader(engine, m_registry)->loadScriptById(m_registry->printScript(index)->id);
        if (!source.isNull())
            return engine->evaluate(source);
    }
    return loadFromResource(engine, QStringLiteral("finvoice"));
}

bool ScriptHelper::loadInvoiceListScript(ECMAScriptEngine *engine) const
{
    return loadFromResource(engine, QStringLiteral("invoice-list"));
}

bool ScriptHelper::loadPaymentListScript(ECMAScriptEngine *engine) const
{
    return loadFromResource(engine, QStringLiteral("payment-list"));
}

bool ScriptHelper::loadCustomerListScript(ECMAScriptEngine *engine) const
{
    return loadFromResource(engine, QStringLiteral("customer-list"));
}

bool ScriptHelper::loadProductListScript(ECMAScriptEngine *engine) const
{
    return loadFromResource(engine, QStringLiteral("product-list"));
}

bool ScriptHelper::loadFromResource(ECMAScriptEngine *engine, const QString &name) const
{
    if (!engine)
        return false;
    return engine->evaluate(EngineLoader(engine, m_registry)->loadResource(name));
}
