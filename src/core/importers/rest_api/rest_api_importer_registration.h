#pragma once

namespace fernhollow {

// IMPORT REST API commands and Import Data tasks of REST API kind run through the importer.
void registerRestApiImporter();

}  // namespace fernhollow
