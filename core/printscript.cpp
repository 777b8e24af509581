/*
 * Constructs an unstored script: id -1 and texts empty, not null.
 */
#include "printscript.h"

PrintScript::PrintScript()
    : id(-1)
    , type(QLatin1String(""))
    , name(QLatin1String(""))
    , sourceCode(QLatin1String(""))
{
}
