#pragma once

#include <string>

namespace brimlo::base {

// The process and outside programs.
class ProgramPort {
public:
    virtual ~ProgramPort() = default;
    // Ends the process with `code`. Never returns in the program; test fakes
    // record the call and return, and the caller then stops what it was doing.
    virtual void exitProcess(int code) = 0;
    // Starts `path` as a separate program with `workingDir` as its current
    // directory, without waiting for it. False when it could not be started.
    virtual bool startProgram(const std::string& path, const std::string& workingDir) = 0;
};

} // namespace brimlo::base
