#include "app/file_commands.hpp"

namespace orlune {

Reply write_file_command(const CommandArgs& args) {
    (void)args.get<std::string>("path");
    return Reply::failure("not built yet");
}
Reply read_file_bytes_command(const CommandArgs& args) {
    (void)args.get<std::string>("path");
    return Reply::failure("not built yet");
}
Reply show_in_folder_command(const CommandArgs& args) {
    (void)args.get<std::string>("path");
    return Reply::failure("not built yet");
}

}  // namespace orlune
