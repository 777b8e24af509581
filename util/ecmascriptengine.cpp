#include "ecmascriptengine.h"

#include "duktapemoduleloader.h"
#include "scriptloader.h"
#include "core/decimal.h"
#include "core/loggingcategories.h"

#include <QDateTime>

#include <duktape.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

// What the heap's allocation functions and its time check share with the
// engine. The limits hold only while a protected call into the script is in
// progress (building the heap and registering functions happen outside any,
// where a failed allocation would be fatal) and not while a native function
// runs (its C++ frames must not be unwound by an allocation error): the
// dispatcher checks the memory once the function has returned.
struct ScriptBudget
{
    std::size_t used = 0;
    std::size_t peak = 0;
    std::size_t memoryLimit = 0;
    // What the running native function set aside for its own work (texts
    // it converts, lays out or hands on), on top of the heap.
    std::size_t reserved = 0;
    int timeLimit = 0;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // No restart takes a call past this.
    std::chrono::steady_clock::time_point finalDeadline = std::chrono::steady_clock::time_point::max();
    int callDepth = 0;
    int nativeDepth = 0;
    // Small allocations since the clock was last read.
    int allocationsSinceClock = 0;
    // What a stopped script may still allocate in small blocks: enough for
    // the error that ends it to say where it was.
    std::size_t stoppedAllowance = 0;
    // Duktape answers a refused allocation with rounds of garbage collection
    // (which may allocate, and be refused, themselves) and asks again for
    // the same size; only when none of them helps is the memory exhausted.
    std::size_t refusedSize = 0;
    int refusals = 0;
    // Sticky until the next outermost call starts: the call is then ended,
    // whatever the script catches.
    bool memoryExhausted = false;
    bool timedOut = false;
    // Where the user's stop (shortenTimeBudget()) ends the call; the time
    // is the user's when the call ended there rather than at its limit.
    std::chrono::steady_clock::time_point userDeadline = std::chrono::steady_clock::time_point::max();
    // Called now and then while the script runs; not while it is running.
    std::function<void()> listener;
    bool listening = false;

    bool enforcing() const { return callDepth > 0 && nativeDepth == 0; }
    // Lets a listening window serve its events, never from within itself.
    void serveListener()
    {
        if (!listener || listening || callDepth == 0)
            return;
        listening = true;
        listener();
        listening = false;
    }
    bool overMemoryLimit() const { return memoryLimit > 0 && used > memoryLimit; }
    bool stopped() const { return callDepth > 0 && (timedOut || memoryExhausted); }
    bool stoppedByUser() const { return timedOut && deadline >= userDeadline; }
    bool exceeded()
    {
        if (callDepth == 0)
            return false;
        if (!timedOut && std::chrono::steady_clock::now() >= deadline)
            timedOut = true;
        return timedOut || memoryExhausted;
    }
    // Sets bytes aside for a native function while it runs, within what
    // the heap leaves of the limit; false, and the memory exhausted, when
    // they do not fit.
    bool reserve(std::size_t bytes)
    {
        if (memoryLimit == 0 || callDepth == 0)
            return true;
        if (memoryExhausted)
            return false;
        const std::size_t taken = used + reserved;
        if (taken <= memoryLimit && bytes <= memoryLimit - taken) {
            reserved += bytes;
            return true;
        }
        memoryExhausted = true;
        return false;
    }
};

namespace {

// Each block begins with its size, so that frees and reallocations can be
// counted; the header keeps the block's payload at malloc's alignment.
constexpr std::size_t blockHeader = alignof(std::max_align_t);

// Once the time is spent or the memory exhausted, every allocation of the
// script fails, wherever it asks: a built-in that joins or concatenates in
// a long loop of its own stops at its next allocation. Only a few small
// blocks are still given, for the errors that end the call. The clock is
// read for every large block and for every 64th small one.
bool stoppedBeforeAllocation(ScriptBudget *budget, std::size_t size)
{
    if (!budget->enforcing())
        return false;
    if (!budget->timedOut && !budget->memoryExhausted) {
        if (size < 64 * 1024 && ++budget->allocationsSinceClock < 64)
            return false;
        budget->allocationsSinceClock = 0;
        // A built-in that joins or concatenates in a loop of its own runs
        // no bytecode for long: the window is served here then.
        budget->serveListener();
        if (!budget->exceeded())
            return false;
    }
    if (size <= 4096 && size <= budget->stoppedAllowance) {
        budget->stoppedAllowance -= size;
        return false;
    }
    return true;
}

bool mayGrow(ScriptBudget *budget, std::size_t extra)
{
    if (stoppedBeforeAllocation(budget, extra))
        return false;
    if (budget->memoryLimit == 0 || !budget->enforcing())
        return true;
    if (budget->used <= budget->memoryLimit && extra <= budget->memoryLimit - budget->used) {
        if (extra == budget->refusedSize)
            budget->refusals = 0;
        return true;
    }
    // The first try and Duktape's ten retries after collecting garbage,
    // with no retry succeeding in between.
    budget->refusedSize = extra;
    if (++budget->refusals >= 11)
        budget->memoryExhausted = true;
    return false;
}

void countAllocation(ScriptBudget *budget, std::size_t oldSize, std::size_t newSize)
{
    budget->used = budget->used - oldSize + newSize;
    budget->peak = std::max(budget->peak, budget->used);
}

void *budgetAlloc(void *udata, duk_size_t size)
{
    auto *budget = static_cast<ScriptBudget *>(udata);
    if (size > std::numeric_limits<std::size_t>::max() - blockHeader || !mayGrow(budget, size))
        return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(size + blockHeader));
    if (!block)
        return nullptr;
    const std::size_t blockSize = size;
    std::memcpy(block, &blockSize, sizeof blockSize);
    countAllocation(budget, 0, size);
    return block + blockHeader;
}

void budgetFree(void *udata, void *pointer)
{
    if (!pointer)
        return;
    auto *block = static_cast<unsigned char *>(pointer) - blockHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    countAllocation(static_cast<ScriptBudget *>(udata), size, 0);
    std::free(block);
}

void *budgetRealloc(void *udata, void *pointer, duk_size_t size)
{
    if (!pointer)
        return budgetAlloc(udata, size);
    auto *budget = static_cast<ScriptBudget *>(udata);
    if (size == 0) {
        budgetFree(udata, pointer);
        return nullptr;
    }
    auto *block = static_cast<unsigned char *>(pointer) - blockHeader;
    std::size_t oldSize = 0;
    std::memcpy(&oldSize, block, sizeof oldSize);
    if (size > std::numeric_limits<std::size_t>::max() - blockHeader)
        return nullptr;
    if (size > oldSize && !mayGrow(budget, size - oldSize))
        return nullptr;
    auto *grown = static_cast<unsigned char *>(std::realloc(block, size + blockHeader));
    if (!grown)
        return nullptr;
    const std::size_t blockSize = size;
    std::memcpy(grown, &blockSize, sizeof blockSize);
    countAllocation(budget, oldSize, size);
    return grown + blockHeader;
}

} // namespace

// Duktape's bytecode executor asks this now and then while a script runs
// (duk_config.h names it as DUK_USE_EXEC_TIMEOUT_CHECK). Once it has said
// yes it keeps saying so, as Duktape requires, until the call has unwound:
// a script cannot catch its way past the limit. Exhausted memory ends the
// call the same way, so that a script cannot go on failing allocations.
//
// The regular-expression executor and the string searches ask the same
// question in their own long loops. A window that listens is served here
// too, whatever the script is busy with.
extern "C" duk_bool_t norvela_duktape_exec_timeout(void *udata)
{
    auto *budget = static_cast<ScriptBudget *>(udata);
    if (!budget)
        return 0;
    budget->serveListener();
    return budget->exceeded() ? 1 : 0;
}

// Whether a failed allocation should go back without the rounds of garbage
// collection that Duktape tries before it gives up: so once the script is
// stopped, when no collection can make the allocation succeed.
extern "C" duk_bool_t norvela_duktape_allocation_stopped(void *udata)
{
    auto *budget = static_cast<ScriptBudget *>(udata);
    return budget && budget->enforcing() && budget->stopped() ? 1 : 0;
}

namespace {

const char enginePointerKey[] = DUK_HIDDEN_SYMBOL("ptr");
const char memberIndexKey[] = DUK_HIDDEN_SYMBOL("index");
// Duktape keeps a function's magic number in 16 signed bits.
const int maximumMagicIndex = 32767;

// Stack traces reach users: they name this file, not the build machine's path.
const char sourceFileName[] = "ecmascriptengine.cpp";

// Duktape keeps the strings that scripts build from \u escapes as CESU-8:
// a character outside the Basic Multilingual Plane is two separately encoded
// surrogates, which a UTF-8 decoder rejects. Those come through as the
// UTF-16 units they are.
QString fromDuktapeString(const char *data, std::size_t length)
{
    if (length == 0)
        return QStringLiteral("");
    // Every encoded surrogate begins with this byte; most texts have none.
    if (!std::memchr(data, 0xED, length))
        return QString::fromUtf8(data, int(length));
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    QString text;
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i + 2 < length) {
        if (bytes[i] == 0xED && bytes[i + 1] >= 0xA0 && bytes[i + 1] <= 0xBF && (bytes[i + 2] & 0xC0) == 0x80) {
            text += QString::fromUtf8(data + runStart, int(i - runStart));
            text += QChar(ushort(0xD000 | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F)));
            i += 3;
            runStart = i;
        } else {
            ++i;
        }
    }
    if (runStart == 0)
        return QString::fromUtf8(data, int(length));
    text += QString::fromUtf8(data + runStart, int(length - runStart));
    return text;
}

void pushUtf8(duk_context *ctx, const QByteArray &utf8)
{
    duk_push_lstring(ctx, utf8.constData(), duk_size_t(utf8.size()));
}

// Calls the global function named by udata; runs under duk_safe_call.
duk_ret_t callGlobal(duk_context *ctx, void *udata)
{
    duk_get_global_string(ctx, static_cast<const char *>(udata));
    duk_call(ctx, 0);
    return 1;
}

// Where the original stack getter and toString() of errors are kept, out of
// the scripts' reach.
const char stackGetterKey[] = DUK_HIDDEN_SYMBOL("stackGetter");
const char errorToStringKey[] = DUK_HIDDEN_SYMBOL("errorToString");
// Duktape's own key of an error's trace.
const char traceDataKey[] = "\x82Tracedata";

// The text of the value on top, at most one character longer than an error
// text may be, so that the cut still shows.
void toCutString(duk_context *ctx)
{
    const duk_size_t longest = duk_size_t(ECMAScriptEngine::maximumErrorTextLength) + 1;
    duk_to_string(ctx, -1);
    if (duk_get_length(ctx, -1) > longest)
        duk_substring(ctx, -1, 0, longest);
}

QString stringOnStack(duk_context *ctx, duk_idx_t index)
{
    duk_size_t length = 0;
    const char *text = duk_get_lstring(ctx, index, &length);
    return text ? fromDuktapeString(text, length) : QString();
}

// The name of the built-in error class that an error derives from, found
// without running any script code.
QString errorClassName(duk_errcode_t code)
{
    switch (code) {
    case DUK_ERR_EVAL_ERROR:
        return QStringLiteral("EvalError");
    case DUK_ERR_RANGE_ERROR:
        return QStringLiteral("RangeError");
    case DUK_ERR_REFERENCE_ERROR:
        return QStringLiteral("ReferenceError");
    case DUK_ERR_SYNTAX_ERROR:
        return QStringLiteral("SyntaxError");
    case DUK_ERR_TYPE_ERROR:
        return QStringLiteral("TypeError");
    case DUK_ERR_URI_ERROR:
        return QStringLiteral("URIError");
    default:
        return QStringLiteral("Error");
    }
}

// How describeThrownValue() gives the text of a thrown value.
enum ThrownTextForm {
    // The whole text: that of a value that is no error, or the stack that
    // the script gave an error (a value, or a getter of its own).
    WholeText,
    // The error's own text, from its toString(); the trace follows.
    TextBeforeTrace,
    // The error's name and message, to be put together as
    // Error.prototype.toString() does; the trace follows.
    NameAndMessageBeforeTrace
};

// [ ... ] -> [ ... descriptor ]: the descriptor of the property key that
// the value has itself or inherits first along its prototype chain, or
// undefined. Calls no getter of the script.
void pushFoundDescriptor(duk_context *ctx, duk_idx_t value, const char *key)
{
    duk_dup(ctx, value);
    while (duk_is_object(ctx, -1)) {
        duk_push_string(ctx, key);
        duk_get_prop_desc(ctx, -2, 0);
        if (!duk_is_undefined(ctx, -1)) {
            duk_remove(ctx, -2);
            // Only the descriptor's own fields are read from it.
            duk_push_undefined(ctx);
            duk_set_prototype(ctx, -2);
            return;
        }
        duk_pop(ctx);
        duk_get_prototype(ctx, -1);
        duk_remove(ctx, -2);
    }
}

// Whether the field (get or value) of the descriptor on top is the
// function kept under stashKey in the heap stash as the heap was made.
bool descriptorHolds(duk_context *ctx, const char *field, const char *stashKey)
{
    if (!duk_is_object(ctx, -1))
        return false;
    duk_get_prop_string(ctx, -1, field);
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, stashKey);
    const bool same = duk_is_function(ctx, -1) && duk_strict_equals(ctx, -1, -3);
    duk_pop_3(ctx);
    return same;
}

// [ value ] -> [ name text form ]: the text of the thrown value as the
// error's stack would give it, without the trace (see ThrownTextForm); the
// name is empty but for NameAndMessageBeforeTrace. Runs under a protected
// call (which sees the caller's whole value stack): the script's getters
// and toString() may throw or be stopped.
duk_ret_t describeThrownValue(duk_context *ctx, void *)
{
    const duk_idx_t value = duk_get_top_index(ctx);
    if (!duk_is_error(ctx, value)) {
        duk_push_string(ctx, "");
        duk_dup(ctx, value);
        toCutString(ctx);
        duk_push_int(ctx, WholeText);
        return 3;
    }
    pushFoundDescriptor(ctx, value, "stack");
    const bool ownStack = !descriptorHolds(ctx, "get", stackGetterKey);
    duk_pop(ctx);
    if (ownStack) {
        duk_push_string(ctx, "");
        duk_get_prop_string(ctx, value, "stack");
        toCutString(ctx);
        duk_push_int(ctx, WholeText);
        return 3;
    }
    pushFoundDescriptor(ctx, value, "toString");
    const bool ownToString = !descriptorHolds(ctx, "value", errorToStringKey);
    duk_pop(ctx);
    if (ownToString) {
        duk_push_string(ctx, "");
        duk_dup(ctx, value);
        toCutString(ctx);
        duk_push_int(ctx, TextBeforeTrace);
        return 3;
    }
    // Each part is cut on its own: a long message need not be copied whole.
    duk_get_prop_string(ctx, value, "name");
    if (duk_is_undefined(ctx, -1)) {
        duk_pop(ctx);
        duk_push_string(ctx, "Error");
    }
    toCutString(ctx);
    duk_get_prop_string(ctx, value, "message");
    if (duk_is_undefined(ctx, -1)) {
        duk_pop(ctx);
        duk_push_string(ctx, "");
    }
    toCutString(ctx);
    duk_push_int(ctx, NameAndMessageBeforeTrace);
    return 3;
}

duk_ret_t emptyText(duk_context *ctx)
{
    duk_push_string(ctx, "");
    return 1;
}

// [ value ] -> [ trace ]: the lines "\n    at ..." of where an error was
// thrown, or undefined for a value without a trace.
duk_ret_t traceOfThrownValue(duk_context *ctx, void *)
{
    const duk_idx_t value = duk_get_top_index(ctx);
    // A hidden key: no getter or Proxy trap of the script can stand on it.
    if (!duk_is_object(ctx, value) || !duk_get_prop_string(ctx, value, traceDataKey) || !duk_is_object(ctx, -1)) {
        duk_push_undefined(ctx);
        return 1;
    }
    // [ value tracedata ]
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, stackGetterKey);
    if (!duk_is_function(ctx, -1)) {
        duk_push_undefined(ctx);
        return 1;
    }
    duk_push_bare_object(ctx);
    duk_dup(ctx, value + 1);
    duk_put_prop_string(ctx, -2, traceDataKey);
    duk_push_c_function(ctx, emptyText, 0);
    duk_put_prop_string(ctx, -2, "toString");
    duk_call_method(ctx, 0);
    return 1;
}

} // namespace

ECMAScriptEngine::ECMAScriptEngine(QObject *parent)
    : QObject(parent)
    , m_budget(std::make_unique<ScriptBudget>())
{
    m_budget->timeLimit = defaultTimeLimit;
    m_budget->memoryLimit = defaultMemoryLimit;
    bool ok = false;
    const int timeLimit = qEnvironmentVariableIntValue("NORVELA_SCRIPT_TIME_LIMIT_MS", &ok);
    if (ok)
        m_budget->timeLimit = timeLimit;
    const int memoryLimit = qEnvironmentVariableIntValue("NORVELA_SCRIPT_MEMORY_LIMIT_MB", &ok);
    if (ok)
        m_budget->memoryLimit = std::size_t(std::max(memoryLimit, 0)) * 1024 * 1024;
}

ECMAScriptEngine::~ECMAScriptEngine()
{
    destroyHeap();
}

bool ECMAScriptEngine::evaluate(const QByteArray &source)
{
    if (!m_heap) {
        initialize();
        if (!m_heap) {
            setError(tr("Skriptimoottorin käynnistäminen epäonnistui"));
            return false;
        }
        duk_set_top(m_heap, 0);
    }
    // What follows the script (turning its error into text, and dropping
    // the result, which may run its finalizers) stays within the limits.
    beginCall();
    const duk_int_t status = duk_peval_lstring(m_heap, source.constData(), duk_size_t(source.size()));
    if (status != 0)
        errorFromFailedCall();
    duk_pop(m_heap);
    endCall();
    if (status != 0)
        return false;
    m_evaluated = true;
    return true;
}

bool ECMAScriptEngine::evaluateScript(const QString &name)
{
    if (!m_scriptLoader)
        return false;
    return evaluate(m_scriptLoader->loadScriptByName(name));
}

QString ECMAScriptEngine::lastError() const
{
    return m_lastError;
}

void ECMAScriptEngine::clear()
{
    destroyHeap();
    m_evaluated = false;
}

ScriptLoader *ECMAScriptEngine::scriptLoader() const
{
    return m_scriptLoader;
}

void ECMAScriptEngine::setScriptLoader(ScriptLoader *loader)
{
    m_scriptLoader = loader;
}

int ECMAScriptEngine::timeLimit() const
{
    return m_budget->timeLimit;
}

void ECMAScriptEngine::setTimeLimit(int milliseconds)
{
    m_budget->timeLimit = milliseconds;
}

std::size_t ECMAScriptEngine::memoryLimit() const
{
    return m_budget->memoryLimit;
}

void ECMAScriptEngine::setMemoryLimit(std::size_t bytes)
{
    m_budget->memoryLimit = bytes;
}

std::size_t ECMAScriptEngine::memoryUsed() const
{
    return m_budget->used;
}

std::size_t ECMAScriptEngine::peakMemoryUsed() const
{
    return m_budget->peak;
}

void ECMAScriptEngine::beginCall()
{
    if (m_budget->callDepth++ > 0)
        return;
    m_budget->timedOut = false;
    m_budget->memoryExhausted = false;
    m_budget->userDeadline = std::chrono::steady_clock::time_point::max();
    m_budget->refusedSize = 0;
    m_budget->refusals = 0;
    m_budget->reserved = 0;
    m_budget->allocationsSinceClock = 0;
    m_budget->stoppedAllowance = 256 * 1024;
    m_budget->finalDeadline = m_budget->timeLimit > 0
        ? std::chrono::steady_clock::now() + std::chrono::milliseconds(m_budget->timeLimit) * restartedBudgetFactor
        : std::chrono::steady_clock::time_point::max();
    restartTimeBudget();
}

void ECMAScriptEngine::endCall()
{
    --m_budget->callDepth;
}

void ECMAScriptEngine::restartTimeBudget()
{
    if (m_budget->timedOut)
        return;
    if (m_budget->timeLimit <= 0) {
        m_budget->deadline = m_budget->finalDeadline;
        return;
    }
    m_budget->deadline = std::min(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_budget->timeLimit),
                                  m_budget->finalDeadline);
}

void ECMAScriptEngine::shortenTimeBudget(int milliseconds)
{
    if (m_budget->callDepth == 0)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    m_budget->userDeadline = std::min(m_budget->userDeadline, end);
    m_budget->finalDeadline = std::min(m_budget->finalDeadline, end);
    m_budget->deadline = std::min(m_budget->deadline, m_budget->finalDeadline);
}

void ECMAScriptEngine::setProgressListener(std::function<void()> listener)
{
    m_budget->listener = std::move(listener);
}

bool ECMAScriptEngine::limitReached() const
{
    return m_budget->exceeded();
}

bool ECMAScriptEngine::reserveMemory(std::size_t bytes)
{
    return m_budget->reserve(bytes);
}

void ECMAScriptEngine::initialize()
{
    destroyHeap();
    m_members.clear();
    m_evaluated = false;
    m_budget->peak = m_budget->used;
    m_heap = duk_create_heap(budgetAlloc, budgetRealloc, budgetFree, m_budget.get(), nullptr);
    if (!m_heap)
        return;
    DuktapeModuleLoader::install(m_heap);
    registerModSearch();
    // Before any script can replace it.
    duk_push_heap_stash(m_heap);
    duk_get_global_string(m_heap, "Error");
    duk_get_prop_string(m_heap, -1, "prototype");
    duk_push_string(m_heap, "stack");
    duk_get_prop_desc(m_heap, -2, 0);
    duk_get_prop_string(m_heap, -1, "get");
    duk_put_prop_string(m_heap, -5, stackGetterKey);
    duk_get_prop_string(m_heap, -2, "toString");
    duk_put_prop_string(m_heap, -5, errorToStringKey);
    duk_pop_n(m_heap, 4);
    duk_push_global_object(m_heap);
    duk_push_pointer(m_heap, this);
    duk_put_prop_string(m_heap, -2, enginePointerKey);
    duk_pop(m_heap);
}

void ECMAScriptEngine::destroyHeap()
{
    if (m_heap) {
        // Destroying the heap runs no finalizer of the script (the Duktape
        // build leaves them out there), so nothing of the script runs
        // outside its limits; nor may anything reach a native function.
        m_closingHeap = true;
        duk_destroy_heap(m_heap);
        m_closingHeap = false;
        m_heap = nullptr;
    }
    m_callContext = nullptr;
}

void ECMAScriptEngine::registerFunc(const char *name, QObject *object, const char *signature)
{
    const QMetaObject *metaObject = object->metaObject();
    ScriptApiMember member;
    member.name = QString::fromLatin1(name);
    member.object = object;
    member.method = metaObject->method(metaObject->indexOfMethod(signature));
    m_members.append(withDirectCall(member));
    pushFunction(m_members.size() - 1, name);
    duk_put_prop_string(m_heap, -2, name);
}

void ECMAScriptEngine::registerProperty(const char *name, QObject *object,
                                        const char *getterSignature, const char *setterSignature)
{
    if (!getterSignature && !setterSignature)
        return;
    const QMetaObject *metaObject = object->metaObject();
    duk_uint_t flags = DUK_DEFPROP_SET_ENUMERABLE | DUK_DEFPROP_CLEAR_CONFIGURABLE;
    duk_push_string(m_heap, name);
    if (getterSignature) {
        ScriptApiMember member;
        member.name = QString::fromLatin1(name);
        member.object = object;
        member.method = metaObject->method(metaObject->indexOfMethod(getterSignature));
        m_members.append(withDirectCall(member));
        pushFunction(m_members.size() - 1, name);
        flags |= DUK_DEFPROP_HAVE_GETTER;
    }
    if (setterSignature) {
        ScriptApiMember member;
        member.name = QString::fromLatin1(name);
        member.object = object;
        member.method = metaObject->method(metaObject->indexOfMethod(setterSignature));
        m_members.append(withDirectCall(member));
        pushFunction(m_members.size() - 1, name);
        flags |= DUK_DEFPROP_HAVE_SETTER;
    }
    const duk_idx_t target = duk_get_top(m_heap) - (getterSignature ? 1 : 0) - (setterSignature ? 1 : 0) - 2;
    duk_def_prop(m_heap, target, flags);
}

void ECMAScriptEngine::pushFunction(int memberIndex, const char *name)
{
    duk_push_c_function(m_heap, functionDispatch, DUK_VARARGS);
    duk_push_int(m_heap, memberIndex);
    duk_put_prop_string(m_heap, -2, memberIndexKey);
    // The dispatcher reads the index from the function's magic number,
    // which costs no property lookup; it holds what fits in 16 bits.
    duk_set_magic(m_heap, -1, memberIndex <= maximumMagicIndex ? memberIndex : -1);
    // Stack traces then show the script's name for the function.
    duk_push_string(m_heap, "name");
    duk_push_string(m_heap, name);
    duk_def_prop(m_heap, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
}

duk_ret_t ECMAScriptEngine::functionDispatch(duk_context *ctx)
{
    // Every script call of a native function passes here: the keys are
    // literals, which Duktape looks up without hashing them anew.
    duk_push_global_object(ctx);
    duk_get_prop_literal(ctx, -1, enginePointerKey);
    auto *engine = static_cast<ECMAScriptEngine *>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    if (!engine || engine->m_closingHeap)
        return 0;
    duk_int_t index = duk_get_current_magic(ctx);
    if (index < 0) {
        duk_push_current_function(ctx);
        const bool hasIndex = duk_get_prop_literal(ctx, -1, memberIndexKey);
        index = hasIndex ? duk_get_int_default(ctx, -1, -1) : -1;
        duk_pop_2(ctx);
    }
    if (index < 0 || index >= engine->m_members.size())
        return 0;

    duk_context *outerContext = engine->m_callContext;
    engine->m_callContext = ctx;
    ScriptBudget *budget = engine->m_budget.get();
    const std::size_t outerReserved = budget->reserved;
    ++budget->nativeDepth;
    const int result = engine->invokeMember(index);
    --budget->nativeDepth;
    budget->reserved = outerReserved;
    engine->m_callContext = outerContext;

    // What the function pushed was allowed past the limit; the script is
    // not. A loop of native calls meets its time limit here as well.
    if (budget->enforcing() && budget->overMemoryLimit()) {
        duk_gc(ctx, 0);
        if (budget->overMemoryLimit())
            budget->memoryExhausted = true;
    }
    if (budget->enforcing() && budget->exceeded()) {
        engine->m_typeErrorPending = false;
        engine->m_pendingTypeError.clear();
        duk_error_raw(ctx, DUK_ERR_RANGE_ERROR, sourceFileName, __LINE__,
                      budget->memoryExhausted ? "alloc failed" : "execution timeout");
    }

    if (engine->m_typeErrorPending) {
        engine->m_typeErrorPending = false;
        pushUtf8(ctx, engine->m_pendingTypeError);
        engine->m_pendingTypeError.clear();
        duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, sourceFileName, __LINE__, "%s", duk_get_string(ctx, -1));
    }
    return result > 0 ? 1 : 0;
}

ECMAScriptEngine::ScriptApiMember &ECMAScriptEngine::withDirectCall(ScriptApiMember &member)
{
    if (member.method.methodIndex() >= 0 && member.method.returnType() == QMetaType::Int
        && member.method.parameterCount() == 0)
        member.callIndex = member.method.methodIndex();
    return member;
}

int ECMAScriptEngine::invokeMember(int index)
{
    const ScriptApiMember &member = m_members.at(index);
    int result = 0;
    // What QMetaMethod::invoke() does for a direct call on this thread,
    // without looking the method's return type up by name on every call.
    if (member.callIndex >= 0) {
        void *arguments[] = { &result };
        QMetaObject::metacall(member.object, QMetaObject::InvokeMetaMethod, member.callIndex, arguments);
        return result;
    }
    if (!member.method.invoke(member.object, Qt::DirectConnection, Q_RETURN_ARG(int, result)))
        return 0;
    return result;
}

int ECMAScriptEngine::checkArgCount(int count)
{
    const int actual = int(duk_get_top(context()));
    if (actual >= count)
        return actual;
    if (count == 1)
        return runtimeError(tr("vähintään 1 parametri"));
    return runtimeError(tr("vähintään %1 parametria").arg(count));
}

QString ECMAScriptEngine::stringArg(int index) const
{
    duk_context *ctx = context();
    switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_STRING: {
        duk_size_t length = 0;
        const char *text = duk_get_lstring(ctx, index, &length);
        // At most one UTF-16 unit for every byte.
        if (length > std::numeric_limits<std::size_t>::max() / 2 || !m_budget->reserve(2 * std::size_t(length)))
            return QString();
        return fromDuktapeString(text, length);
    }
    case DUK_TYPE_NUMBER:
        return QString::number(duk_get_number(ctx, index), 'g', 6);
    default:
        return QString();
    }
}

int ECMAScriptEngine::intArg(int index, bool &ok) const
{
    duk_context *ctx = context();
    ok = duk_is_number(ctx, index);
    return ok ? int(duk_get_int(ctx, index)) : 0;
}

long long ECMAScriptEngine::longLongArg(int index, bool &ok) const
{
    duk_context *ctx = context();
    ok = duk_is_number(ctx, index);
    if (!ok)
        return 0;
    const double number = std::trunc(duk_get_number(ctx, index));
    if (std::isnan(number))
        return 0;
    // 2^63 is the first double past the range; clamp as intArg() does.
    if (number >= 9223372036854775808.0)
        return std::numeric_limits<long long>::max();
    if (number < -9223372036854775808.0)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(number);
}

double ECMAScriptEngine::doubleArg(int index, bool &ok) const
{
    duk_context *ctx = context();
    ok = duk_is_number(ctx, index);
    return ok ? double(duk_get_number(ctx, index)) : 0.0;
}

bool ECMAScriptEngine::boolArg(int index) const
{
    duk_context *ctx = context();
    return duk_is_boolean(ctx, index) && duk_get_boolean(ctx, index);
}

QDate ECMAScriptEngine::dateArg(int index) const
{
    const QString text = stringArg(index);
    if (text.isNull())
        return QDate();
    return QDate::fromString(text, Qt::ISODate);
}

void ECMAScriptEngine::pushString(const QString &text)
{
    pushUtf8(context(), text.toUtf8());
}

void ECMAScriptEngine::pushVariant(const QVariant &value)
{
    duk_context *ctx = context();
    const int type = value.userType();
    switch (type) {
    case QMetaType::QString:
        pushString(value.toString());
        return;
    case QMetaType::Bool:
        duk_push_boolean(ctx, value.toBool());
        return;
    case QMetaType::Int:
        duk_push_int(ctx, value.toInt());
        return;
    case QMetaType::LongLong:
        // A double holds every integer up to 2^53 exactly: no 32-bit cut.
        duk_push_number(ctx, double(value.toLongLong()));
        return;
    case QMetaType::Double:
        duk_push_number(ctx, value.toDouble());
        return;
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        pushString(date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral(""));
        return;
    }
    case QMetaType::QDateTime:
        pushString(value.toDateTime().toString(Qt::ISODate));
        return;
    default:
        break;
    }
    if (type == qMetaTypeId<Decimal>()) {
        duk_push_number(ctx, double(value.value<Decimal>().toLongLong()));
        return;
    }
    duk_push_undefined(ctx);
}

int ECMAScriptEngine::runtimeError(const QString &message)
{
    m_typeErrorPending = true;
    m_pendingTypeError = message.toUtf8();
    return ScriptError;
}

void ECMAScriptEngine::setError(const QString &text)
{
    m_lastError = text;
    qCWarning(logScript).noquote() << text;
}

void ECMAScriptEngine::clearError()
{
    m_lastError.clear();
}

// Turns the thrown value on top of the stack into text, as the error's
// stack would give it, within a budget of its own: the script's own code (a
// toString(), a getter of the stack, name or message) runs within the
// limits. A stack that the script gave the error is the whole text. Where
// the stack is Duktape's own, its two parts are made apart, each within a
// budget of its own, so that a spent limit of the call or of the error's
// text does not take away where the script was: the error's text, then the
// trace, which Duktape's original getter gives for a stand-in that has the
// error's trace but no text of its own.
QString ECMAScriptEngine::errorTextFromStack()
{
    ScriptBudget saved = *m_budget;
    ScriptBudget *budget = m_budget.get();
    const auto armBudget = [budget, &saved]() {
        budget->callDepth = saved.callDepth + 1;
        budget->nativeDepth = 0;
        budget->timedOut = false;
        budget->memoryExhausted = false;
        budget->refusedSize = 0;
        budget->refusals = 0;
        budget->reserved = 0;
        budget->allocationsSinceClock = 0;
        budget->stoppedAllowance = 256 * 1024;
        const int limit = saved.timeLimit > 0 ? std::min(saved.timeLimit, errorTextTimeLimit) : errorTextTimeLimit;
        budget->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
        budget->finalDeadline = budget->deadline;
        budget->userDeadline = std::chrono::steady_clock::time_point::max();
    };

    const duk_idx_t thrown = duk_get_top_index(m_heap);
    const bool isError = duk_is_error(m_heap, thrown);
    QString head;
    bool traced = true;
    armBudget();
    duk_dup(m_heap, thrown);
    if (duk_safe_call(m_heap, describeThrownValue, nullptr, 1, 3) == DUK_EXEC_SUCCESS) {
        const QString name = stringOnStack(m_heap, -3);
        const QString text = stringOnStack(m_heap, -2);
        const int form = int(duk_get_int(m_heap, -1));
        // As Error.prototype.toString() puts them together.
        if (form != NameAndMessageBeforeTrace)
            head = text;
        else if (name.isEmpty())
            head = text;
        else if (text.isEmpty())
            head = name;
        else
            head = name + QStringLiteral(": ") + text;
        traced = form != WholeText;
    } else {
        head = isError ? errorClassName(duk_get_error_code(m_heap, thrown)) + QStringLiteral(": ") : QString();
        head += tr("virheen tekstiä ei voitu muodostaa");
    }
    duk_pop_3(m_heap);
    head = cutErrorText(head);

    QString trace;
    if (traced) {
        armBudget();
        duk_dup(m_heap, thrown);
        if (duk_safe_call(m_heap, traceOfThrownValue, nullptr, 1, 1) == DUK_EXEC_SUCCESS && duk_is_string(m_heap, -1))
            trace = cutErrorText(stringOnStack(m_heap, -1));
        duk_pop(m_heap);
    }

    saved.peak = std::max(saved.peak, budget->peak);
    saved.used = budget->used;
    *m_budget = std::move(saved);
    return head + trace;
}

QString ECMAScriptEngine::cutErrorText(const QString &text)
{
    if (text.size() <= maximumErrorTextLength)
        return text;
    int end = maximumErrorTextLength;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + tr("… (teksti katkaistu)");
}

void ECMAScriptEngine::errorFromStack()
{
    setError(errorTextFromStack());
}

void ECMAScriptEngine::errorFromFailedCall()
{
    QString reason;
    if (m_budget->memoryExhausted) {
        const std::size_t limit = m_budget->memoryLimit;
        const QString amount = limit % (1024 * 1024) == 0 ? tr("%1 Mt").arg(limit / (1024 * 1024))
                                                          : tr("%1 kt").arg((limit + 1023) / 1024);
        reason = tr("Skriptin suoritus keskeytettiin, koska se tarvitsi muistia yli %1. "
                    "Tarkista, ettei skripti kokoa kohtuuttoman suuria arvoja.").arg(amount);
    } else if (m_budget->stoppedByUser()) {
        reason = tr("Käyttäjä keskeytti skriptin suorituksen.");
    } else if (m_budget->timedOut) {
        const int limit = m_budget->timeLimit;
        const QString duration = limit % 1000 == 0 ? tr("%1 sekuntia").arg(limit / 1000)
                                                   : tr("%1 millisekuntia").arg(limit);
        reason = tr("Skriptin suoritus keskeytettiin, koska se kesti yli %1. "
                    "Tarkista, ettei skriptissä ole päättymätöntä silmukkaa.").arg(duration);
    }
    const QString errorText = errorTextFromStack();
    setError(reason.isEmpty() ? errorText : reason + QLatin1Char('\n') + errorText);
}

bool ECMAScriptEngine::isEvaluated() const
{
    return m_evaluated;
}

duk_context *ECMAScriptEngine::context() const
{
    return m_callContext ? m_callContext : m_heap;
}

ECMAScriptEngine::CallResult ECMAScriptEngine::callGlobalFunction(const char *name, int *numberResult)
{
    if (numberResult)
        *numberResult = 0;
    if (!m_heap)
        return CallResult::Missing;
    duk_push_global_object(m_heap);
    const bool exists = duk_has_prop_string(m_heap, -1, name);
    duk_pop(m_heap);
    if (!exists)
        return CallResult::Missing;
    beginCall();
    const duk_int_t status = duk_safe_call(m_heap, callGlobal, const_cast<char *>(name), 0, 1);
    if (status != DUK_EXEC_SUCCESS)
        errorFromFailedCall();
    else if (numberResult && duk_is_number(m_heap, -1))
        *numberResult = int(duk_get_int(m_heap, -1));
    duk_pop(m_heap);
    endCall();
    return status == DUK_EXEC_SUCCESS ? CallResult::Succeeded : CallResult::Failed;
}

void ECMAScriptEngine::registerModSearch()
{
    duk_get_global_string(m_heap, "Duktape");
    duk_push_c_function(m_heap, modSearch, 4);
    duk_push_pointer(m_heap, this);
    duk_put_prop_string(m_heap, -2, enginePointerKey);
    duk_put_prop_string(m_heap, -2, "modSearch");
    duk_pop(m_heap);
}

duk_ret_t ECMAScriptEngine::modSearch(duk_context *ctx)
{
    duk_size_t length = 0;
    const char *name = duk_require_lstring(ctx, 0, &length);
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, enginePointerKey);
    auto *engine = static_cast<ECMAScriptEngine *>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    if (!engine || engine->m_closingHeap)
        return DUK_RET_ERROR;

    duk_context *outerContext = engine->m_callContext;
    engine->m_callContext = ctx;
    ++engine->m_budget->nativeDepth;
    const bool found = engine->pushStoredScript(name, length);
    --engine->m_budget->nativeDepth;
    engine->m_callContext = outerContext;
    if (!found)
        duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, sourceFileName, __LINE__, "%s", duk_get_string(ctx, -1));
    return 1;
}

// Pushes the source of the stored script, or else the message of the error
// that modSearch raises, once this frame is gone.
bool ECMAScriptEngine::pushStoredScript(const char *name, std::size_t length)
{
    const QString scriptName = fromDuktapeString(name, length);
    const QByteArray source = m_scriptLoader ? m_scriptLoader->loadScriptByName(scriptName) : QByteArray();
    if (source.isNull()) {
        pushString(tr("skriptiä %1 ei löytynyt").arg(scriptName));
        return false;
    }
    pushUtf8(context(), source);
    return true;
}
