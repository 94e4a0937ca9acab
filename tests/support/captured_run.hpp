// The tests run programs with their streams piped through the platform's own runner, which
// the label stage uses to hand a PDF to lp: tvl, tavello and the field's tools (qpdf,
// pdftotext).
#pragma once

#include "platform/captured_run.hpp"

namespace tavello::testing {

using platform::CapturedRun;
using platform::RunCaptured;

}  // namespace tavello::testing
