#ifndef NORVELA_DUKTAPEMODULELOADER_H
#define NORVELA_DUKTAPEMODULELOADER_H

#include <cstddef>

typedef struct duk_hthread duk_context;

// CommonJS modules for a Duktape heap, with the behaviour of Duktape's
// module-loader extra, which Debian's package leaves out: a global require()
// that resolves module identifiers (relative ones against the requiring
// module), keeps loaded modules in Duktape.modLoaded so that each runs once,
// asks Duktape.modSearch(id, require, exports, module) for a module's source
// and runs that source in a function of require, exports and module.
//
// The program supplies Duktape.modSearch itself; until it does, every
// require fails.
//
// Everything here is plain C on the Duktape API: errors raised inside
// require() unwind by longjmp, so no C++ object may live in these frames.
class DuktapeModuleLoader
{
public:
    // Defines the global require and Duktape.modLoaded. Call once on a fresh
    // heap, before any script has run.
    static void install(duk_context *context);

    // Resolves a module identifier against the identifier of the requiring
    // module (empty for the top level): terms separated by "/", "." and ".."
    // only in relative identifiers' meaning, no empty terms. Writes the
    // result (not NUL-terminated) to resolved, which holds capacity bytes.
    // False when the identifier cannot be resolved or does not fit.
    static bool resolveId(const char *requested, std::size_t requestedLength,
                          const char *base, std::size_t baseLength,
                          char *resolved, std::size_t capacity, std::size_t *resolvedLength);
};

#endif
