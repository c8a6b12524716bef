#include "catalogue/linemachine.h"

#include "engine/databasegrid.h"
#include "launch/executing.h"
#include "spectrum/spectrumcontents.h"

LineMachine machineForLine(TDatabaseGrid& games, int row, const std::string& file,
                           const std::string& name) {
    LineMachine result;
    const int model = games.ColumnIndex("Model");
    if (model >= 0 && row >= 1 && row <= games.RecordCount())
        result.machine = machineOfModel(games.cell(model, row));
    if (result.machine.empty() && mayHoldScreen(name)) {
        Result<std::string> bytes = readSpectrumBytes(file);
        if (bytes) {
            Result<SpectrumContents> contents = readSpectrumContents(
                name, reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
            if (contents)
                result.machine = contents->machine;
        }
    }
    if (result.machine.empty())
        result.machine = machineOfName(name);
    if (!result.machine.empty())
        result.name = machineDisplayName(result.machine);
    return result;
}

bool isFuseProgram(const std::string& program) {
    const std::string base = program.substr(program.rfind('/') + 1);
    return base == "fuse" || base.rfind("fuse-", 0) == 0;
}

bool addMachineArgument(ProcessCommand& command, const std::string& machine) {
    if (machine.empty() || !isFuseProgram(command.program))
        return false;
    for (const std::string& argument : command.arguments)
        if (argument == "--machine" || argument.rfind("--machine=", 0) == 0 || argument == "-m")
            return false;
    command.arguments.insert(command.arguments.begin(), {"--machine", machine});
    return true;
}
