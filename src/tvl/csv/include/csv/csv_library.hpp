// Whether libcsv's functions may be called. A program linked with libcsv always has them; tvl
// takes them from tvl-csv.so, loaded on the first ask, and a tvl without that file fails with a
// message that names it. The batch and the catalogue ask before their first CSV call.
#pragma once

#include "shared/failure.hpp"

namespace tvl::csv {

Status Available();

}  // namespace tvl::csv
