#ifndef NORVELA_ECMASCRIPTENGINE_H
#define NORVELA_ECMASCRIPTENGINE_H

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <memory>

class ScriptLoader;
struct ScriptBudget;

typedef struct duk_hthread duk_context;
typedef int duk_ret_t;

// One Duktape heap that runs print scripts. Methods of a QObject become
// global script functions by name; they take their arguments from the
// Duktape value stack (stringArg() and friends) and return how many results
// they pushed (1, or 0 for undefined). require() loads the print scripts
// stored in the database through the ScriptLoader; compiled-in scripts
// cannot be required.
//
// Duktape is C: a script error raised by a native function unwinds by
// longjmp, past any C++ destructor. So a script-facing method never raises
// itself. It reports a TypeError with runtimeError() (or checkArgCount()) and
// returns at once; the error is raised in the dispatcher, after the method's
// frame, and everything in it, is gone.
//
// Every call into a script (an evaluation, or an entry function such as
// print()) runs within two limits, so that a faulty script cannot hang or
// exhaust the program: a time budget, after which the script is stopped
// with a RangeError wherever it is, and a ceiling on the memory of the heap,
// beyond which its allocations fail. Either ends the call with an error
// whose text says which limit the script crossed.
class ECMAScriptEngine : public QObject
{
    Q_OBJECT
public:
    explicit ECMAScriptEngine(QObject *parent = nullptr);
    ~ECMAScriptEngine() override;

    // Evaluates UTF-8 source in the global scope, creating the heap first
    // when there is none. False on error, with the error's stack text in
    // lastError(); a success does not clear an earlier error.
    bool evaluate(const QByteArray &source);
    // Evaluates the stored script of that name; false without a loader.
    bool evaluateScript(const QString &name);
    QString lastError() const;
    // Destroys the heap: the next evaluate() starts from a fresh one.
    void clear();

    // Not owned.
    ScriptLoader *scriptLoader() const;
    void setScriptLoader(ScriptLoader *loader);

    // Longest time one call into a script may run, in milliseconds; 0 or
    // below for no limit. The drawing engine starts it anew at every page
    // break, up to restartedBudgetFactor times the limit for the whole call.
    // Tests lower it with NORVELA_SCRIPT_TIME_LIMIT_MS, read when the engine
    // is made.
    static constexpr int defaultTimeLimit = 30000;
    static constexpr int restartedBudgetFactor = 20;
    int timeLimit() const;
    void setTimeLimit(int milliseconds);
    // Most memory the heap may hold, in bytes; 0 for no limit. Tests lower it
    // with NORVELA_SCRIPT_MEMORY_LIMIT_MB, read when the engine is made.
    static constexpr std::size_t defaultMemoryLimit = std::size_t(512) * 1024 * 1024;
    std::size_t memoryLimit() const;
    void setMemoryLimit(std::size_t bytes);
    // Bytes the heap holds now and the most it held since it was made.
    std::size_t memoryUsed() const;
    std::size_t peakMemoryUsed() const;

    // Called every few microseconds of script time while a call runs, in
    // script code, in built-ins and in the long loops of the regular-
    // expression executor alike, so that a window can serve its events
    // meanwhile. It must not call into this engine. Null for none.
    void setProgressListener(std::function<void()> listener);
    // Ends the running call within milliseconds from now, as its time limit
    // would (a restart does not lengthen it); nothing outside a call. This is
    // the user's stop: when the call ends there, its error says that the
    // user stopped the script instead of naming the time limit.
    void shortenTimeBudget(int milliseconds);

    // The longest text, in characters, that an error takes from what the
    // script threw (and again from where it was thrown); a longer one is cut
    // and marked as cut.
    static constexpr int maximumErrorTextLength = 4000;
    // Turning a thrown value into text runs within this time (or the time
    // limit, when that is shorter) for its text and again for where it was
    // thrown, apart from the call's own budget.
    static constexpr int errorTextTimeLimit = 1000;

protected:
    // The value a script-facing method returns after runtimeError().
    static constexpr int ScriptError = -1;

    // Builds a new heap with require(). Derived engines call the base first,
    // then register their functions on the object on top of the value stack
    // (the global object, which PrintScriptEngineBase pushes).
    virtual void initialize();

    void registerFunc(const char *name, QObject *object, const char *signature);
    void registerProperty(const char *name, QObject *object,
                          const char *getterSignature, const char *setterSignature);

    // The number of arguments of the running script call when it is at least
    // count; otherwise runtimeError() with "vähintään ... parametri(a)".
    int checkArgCount(int count);
    QString stringArg(int index) const;
    int intArg(int index, bool &ok) const;
    // A number truncated toward zero without the 32-bit limit of intArg(),
    // for amounts: exact up to 2^53.
    long long longLongArg(int index, bool &ok) const;
    double doubleArg(int index, bool &ok) const;
    bool boolArg(int index) const;
    QDate dateArg(int index) const;
    void pushString(const QString &text);
    void pushVariant(const QVariant &value);
    // Marks a TypeError with message to be raised as soon as the running
    // script-facing method returns; gives ScriptError, which the method
    // returns at once.
    int runtimeError(const QString &message);

    void setError(const QString &text);
    void clearError();
    // Turns the value on top of the value stack into lastError.
    void errorFromStack();

    // The time budget of the running call starts anew.
    void restartTimeBudget();
    // Whether the running call has spent its time or exhausted its memory;
    // a native function that works in a long loop of its own asks, and
    // returns at once when it has: the dispatcher then ends the call.
    bool limitReached() const;
    // Sets bytes aside for what a native function allocates for the script
    // (texts converted, laid out or handed to Qt) while it runs, within what
    // the heap leaves of the memory limit. False when they do not fit: the
    // memory is then exhausted, and the function returns at once without
    // allocating them. stringArg() sets its text's bytes aside itself (a
    // null text when they do not fit).
    bool reserveMemory(std::size_t bytes);

    bool isEvaluated() const;
    // The context of the running script call (a coroutine may have its
    // own), else the heap's; null without a heap.
    duk_context *context() const;

    enum class CallResult { Missing, Failed, Succeeded };
    // Calls the global function name without arguments under protection.
    // Missing when the global object has no such property; Failed after an
    // error, which becomes lastError. A numeric result is written to
    // numberResult (integer coercion), anything else as 0.
    CallResult callGlobalFunction(const char *name, int *numberResult = nullptr);

    static duk_ret_t functionDispatch(duk_context *context);
    static duk_ret_t modSearch(duk_context *context);
    void registerModSearch();

private:
    struct ScriptApiMember
    {
        QString name;
        QObject *object = nullptr;
        QMetaMethod method;
        // The method's index for QMetaObject::metacall() when it returns an
        // int and takes nothing; -1 otherwise.
        int callIndex = -1;
    };
    static ScriptApiMember &withDirectCall(ScriptApiMember &member);

    void destroyHeap();
    // Arms the limits around a protected call, and after a failed one turns
    // the error on top of the stack into lastError, naming a crossed limit.
    void beginCall();
    void endCall();
    void errorFromFailedCall();
    QString errorTextFromStack();
    static QString cutErrorText(const QString &text);
    void pushFunction(int memberIndex, const char *name);
    int invokeMember(int index);
    bool pushStoredScript(const char *name, std::size_t length);

    duk_context *m_heap = nullptr;
    duk_context *m_callContext = nullptr;
    ScriptLoader *m_scriptLoader = nullptr;
    QString m_lastError;
    QList<ScriptApiMember> m_members;
    bool m_evaluated = false;
    bool m_closingHeap = false;
    bool m_typeErrorPending = false;
    QByteArray m_pendingTypeError;
    // Shared with the heap's allocation functions and its time check.
    std::unique_ptr<ScriptBudget> m_budget;
};

#endif
