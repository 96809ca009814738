#pragma once

#include <string>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

class DuckDbManager;

// A rename refused because another visualization bears the name.
class VisualizationNameTaken : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// A stored visualization that cannot be read for a copy.
class VisualizationNotReadable : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// The sidebar's changes to stored visualizations, on an open project.
class VisualizationItemOperations {
public:
    // The new name, trimmed, becomes name and title. Returns it. Throws VisualizationNameTaken
    // ("A visualization named "<name>" already exists.") when another one bears it, in any case.
    static std::string rename(DuckDbManager& db, const std::string& newName, const std::string& visualizationId);
    // A copy under a new id named "<base> v<n>" (first free n from 2), dated now; returns its
    // name. Throws VisualizationNotReadable ("Could not read visualization") when not stored.
    static std::string duplicate(DuckDbManager& db, const std::string& visualizationId);
};

}  // namespace fernhollow
