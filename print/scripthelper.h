#ifndef NORVELA_SCRIPTHELPER_H
#define NORVELA_SCRIPTHELPER_H

#include <QString>

class ECMAScriptEngine;
class Registry;

// Chooses the print script of a task and evaluates it in an engine: the
// invoice layout named by the company setting "printScripts/invoice", the
// company's own Finvoice script, or a compiled-in script. Every operation
// gives the result of ECMAScriptEngine::evaluate; on false the engine's
// lastError() says why.
//
// Sources come through the engine's ScriptLoader, which the caller sets
// first. The helper keeps nothing but the registry, which it does not own
// and must not outlive; every call reads the current settings record, the
// current script summaries and the open database.
class ScriptHelper
{
public:
    explicit ScriptHelper(Registry *registry);

    // The script whose id "printScripts/invoice" holds (-1 when absent or
    // not an integer), as loadInvoiceScript(engine, id).
    bool loadInvoiceScript(ECMAScriptEngine *engine) const;
    // Above 0 the stored script of that id; otherwise, or when there is no
    // such stored script, the compiled-in invoice script of entry -1 - id,
    // entry 0 when that lies outside the list. A stored script that fails to
    // evaluate is not replaced by a compiled-in one.
    bool loadInvoiceScript(ECMAScriptEngine *engine, int id) const;
    // The first stored script of type "finvoice" in the registry's order,
    // else the compiled-in "finvoice".
    bool loadFinvoiceScript(ECMAScriptEngine *engine) const;
    // The list reports always use their compiled-in scripts.
    bool loadInvoiceListScript(ECMAScriptEngine *engine) const;
    bool loadPaymentListScript(ECMAScriptEngine *engine) const;
    bool loadCustomerListScript(ECMAScriptEngine *engine) const;
    bool loadProductListScript(ECMAScriptEngine *engine) const;
    // The compiled-in script ":/scripts/<name>.js". One that cannot be
    // opened evaluates as empty source: the later run then finds no entry
    // function.
    bool loadFromResource(ECMAScriptEngine *engine, const QString &name) const;

private:
    Registry *m_registry;
};

#endif
