#include "duktapemoduleloader.h"

#include <duktape.h>

#include <cstring>

namespace {

// Longer identifiers are refused rather than truncated; no stored script
// name comes near it.
const std::size_t moduleIdCapacity = 256;

// The Duktape object as it was when the loader was installed, so that a
// script that replaces the global Duktape cannot take require with it.
const char duktapeObjectKey[] = DUK_HIDDEN_SYMBOL("moduleLoader.Duktape");
// The resolved identifier of the module a require function belongs to.
const char moduleIdKey[] = DUK_HIDDEN_SYMBOL("moduleLoader.id");

// Stack traces reach users: they name this file, not the build machine's path.
const char sourceFileName[] = "duktapemoduleloader.cpp";

// Defines value (on top of the stack, popped) as the own property key of the
// object at objectIndex. Unlike a plain put it calls no setter that a script
// may have placed on Object.prototype.
void defineProperty(duk_context *ctx, duk_idx_t objectIndex, const char *key, duk_uint_t flags)
{
    objectIndex = duk_normalize_index(ctx, objectIndex);
    duk_push_string(ctx, key);
    duk_insert(ctx, -2);
    duk_def_prop(ctx, objectIndex, DUK_DEFPROP_HAVE_VALUE | flags);
}

duk_ret_t requireFunction(duk_context *ctx);

// Pushes a require function for the module whose resolved identifier is at
// idIndex, or for the top level when idIndex is below 0.
void pushRequireFunction(duk_context *ctx, duk_idx_t idIndex)
{
    if (idIndex >= 0)
        idIndex = duk_normalize_index(ctx, idIndex);
    duk_push_c_function(ctx, requireFunction, 1);
    duk_push_string(ctx, "require");
    defineProperty(ctx, -2, "name", DUK_DEFPROP_FORCE);
    if (idIndex >= 0) {
        duk_dup(ctx, idIndex);
        duk_put_prop_string(ctx, -2, moduleIdKey);
        duk_dup(ctx, idIndex);
        defineProperty(ctx, -2, "id", 0);
    }
}

// Runs under duk_safe_call with duktape, id, require and module as the top
// four values (a safe call shares its caller's value stack, so they are not
// at index 0): asks modSearch for the source and runs it as the module's body.
duk_ret_t searchAndRunModule(duk_context *ctx, void *)
{
    const duk_idx_t duktape = duk_get_top(ctx) - 4;
    const duk_idx_t id = duktape + 1;
    const duk_idx_t require = duktape + 2;
    const duk_idx_t module = duktape + 3;
    duk_get_prop_string(ctx, duktape, "modSearch");
    if (!duk_is_callable(ctx, -1))
        duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, sourceFileName, __LINE__, "Duktape.modSearch is not a function");
    duk_dup(ctx, id);
    duk_dup(ctx, require);
    duk_get_prop_string(ctx, module, "exports");
    duk_dup(ctx, module);
    duk_call(ctx, 4);
    if (!duk_is_string(ctx, -1))
        return 0; // no source: modSearch filled exports itself
    duk_push_string(ctx, "(function (require, exports, module) {");
    duk_insert(ctx, -2);
    duk_push_string(ctx, "\n})");
    duk_concat(ctx, 3);
    duk_dup(ctx, id); // the identifier names the module in stack traces
    duk_compile(ctx, DUK_COMPILE_EVAL);
    duk_call(ctx, 0);
    duk_get_prop_string(ctx, module, "exports"); // this
    duk_dup(ctx, require);
    duk_get_prop_string(ctx, module, "exports");
    duk_dup(ctx, module);
    duk_call_method(ctx, 3);
    return 0;
}

duk_ret_t requireFunction(duk_context *ctx)
{
    duk_size_t requestedLength = 0;
    const char *requested = duk_require_lstring(ctx, 0, &requestedLength);

    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, moduleIdKey);
    duk_size_t baseLength = 0;
    const char *base = duk_get_lstring_default(ctx, -1, &baseLength, "", 0);
    char resolved[moduleIdCapacity];
    std::size_t resolvedLength = 0;
    if (!DuktapeModuleLoader::resolveId(requested, requestedLength, base, baseLength,
                                        resolved, sizeof resolved, &resolvedLength))
        duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, sourceFileName, __LINE__, "cannot resolve module id: %s", requested);
    duk_set_top(ctx, 1);

    duk_push_lstring(ctx, resolved, resolvedLength); // 1: id
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, duktapeObjectKey);
    duk_replace(ctx, -2); // 2: Duktape
    duk_get_prop_string(ctx, 2, "modLoaded"); // 3
    if (!duk_is_object(ctx, 3))
        duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, sourceFileName, __LINE__, "Duktape.modLoaded is not an object");

    duk_dup(ctx, 1);
    if (duk_get_prop(ctx, 3) && duk_is_object(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "exports");
        return 1;
    }
    duk_pop(ctx);

    duk_push_object(ctx); // 4: module
    duk_push_object(ctx);
    defineProperty(ctx, 4, "exports", DUK_DEFPROP_SET_WEC);
    duk_dup(ctx, 1);
    defineProperty(ctx, 4, "id", 0);
    duk_dup(ctx, 1);
    defineProperty(ctx, 4, "filename", DUK_DEFPROP_SET_WEC);
    pushRequireFunction(ctx, 1); // 5

    // Registered before it runs, so that a cycle of requires gets the
    // exports filled so far instead of running the module again.
    duk_dup(ctx, 1);
    duk_dup(ctx, 4);
    duk_put_prop(ctx, 3);

    duk_dup(ctx, 2);
    duk_dup(ctx, 1);
    duk_dup(ctx, 5);
    duk_dup(ctx, 4);
    if (duk_safe_call(ctx, searchAndRunModule, nullptr, 4, 1) != DUK_EXEC_SUCCESS) {
        // A module that failed is forgotten, so that a later require tries again.
        duk_dup(ctx, 1);
        duk_del_prop(ctx, 3);
        return duk_throw(ctx);
    }
    duk_get_prop_string(ctx, 4, "exports");
    return 1;
}

// Removes the last term of the identifier in buffer[0, *length).
bool dropLastTerm(const char *buffer, std::size_t *length)
{
    if (*length == 0)
        return false;
    std::size_t position = *length;
    while (position > 0 && buffer[position - 1] != '/')
        --position;
    *length = position > 0 ? position - 1 : 0;
    return true;
}

} // namespace

void DuktapeModuleLoader::install(duk_context *ctx)
{
    duk_push_global_object(ctx);
    duk_get_prop_string(ctx, -1, "Duktape");
    // No prototype: an identifier such as "toString" must not find Object.prototype's.
    duk_push_bare_object(ctx);
    duk_put_prop_string(ctx, -2, "modLoaded");
    duk_push_global_stash(ctx);
    duk_dup(ctx, -2);
    duk_put_prop_string(ctx, -2, duktapeObjectKey);
    duk_pop_2(ctx);
    pushRequireFunction(ctx, -1);
    duk_put_prop_string(ctx, -2, "require");
    duk_pop(ctx);
}

bool DuktapeModuleLoader::resolveId(const char *requested, std::size_t requestedLength,
                                    const char *base, std::size_t baseLength,
                                    char *resolved, std::size_t capacity, std::size_t *resolvedLength)
{
    std::size_t length = 0;
    const bool relative = (requestedLength >= 2 && std::memcmp(requested, "./", 2) == 0)
            || (requestedLength >= 3 && std::memcmp(requested, "../", 3) == 0);
    if (relative) {
        if (baseLength > capacity)
            return false;
        std::memcpy(resolved, base, baseLength);
        length = baseLength;
        dropLastTerm(resolved, &length);
    }

    std::size_t start = 0;
    while (start <= requestedLength) {
        std::size_t end = start;
        while (end < requestedLength && requested[end] != '/')
            ++end;
        const std::size_t termLength = end - start;
        const char *term = requested + start;
        if (termLength == 0)
            return false;
        if (termLength == 1 && term[0] == '.') {
            // stays where it is
        } else if (termLength == 2 && term[0] == '.' && term[1] == '.') {
            if (!dropLastTerm(resolved, &length))
                return false;
        } else {
            const std::size_t needed = length + (length > 0 ? 1 : 0) + termLength;
            if (needed > capacity)
                return false;
            if (length > 0)
                resolved[length++] = '/';
            std::memcpy(resolved + length, term, termLength);
            length += termLength;
        }
        start = end + 1;
    }
    if (length == 0)
        return false;
    *resolvedLength = length;
    return true;
}
