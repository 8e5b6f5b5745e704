/*
 * Builds the report's own error, line left 0, from an errno.
 */
#include "ReportError.h"

ReportError ReportError::ReportUnwritable(std::string_view fileName, int errorNumber)
{
    return {Kind::ReportUnwritable, FileErrorText("Cannot create file ", fileName, errorNumber)};
}
