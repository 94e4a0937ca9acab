// libcsv linked in: its functions are always there.
#include "csv/csv_library.hpp"

namespace tvl::csv {

Status Available() { return Done(); }

}  // namespace tvl::csv
