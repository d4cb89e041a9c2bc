#pragma once
// A plain-text description of a constructed engine: board identity, platform data, setup
// questions, setup pages and the system report.

#include <iosfwd>

namespace qmon::engine {

class QMONEngine;

void PrintEngineReport(const QMONEngine& engine, std::ostream& out);

} // namespace qmon::engine
