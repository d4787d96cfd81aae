#include "io/menu.h"

#include "io/output.h"
#include "io/prompt_input.h"
#include "store/who_is_on.h"
#include "text/text.h"

namespace io {

namespace {

std::string Keys(const Command& command) {
  if (!command.keys.empty()) return command.keys;
  return command.word.empty() ? std::string() : text::Lower(command.word.substr(0, 1));
}

bool Chooses(const Menu& menu, const Command& command, const Reply& reply) {
  if (reply.answer.empty()) return false;
  const std::string keys = Keys(command);
  if (menu.match == Match::kWhole) {
    return reply.answer.size() == 1 && keys.find(reply.answer[0]) != std::string::npos;
  }
  return keys.find(reply.answer[0]) != std::string::npos;
}

}  // namespace

std::string PromptLine(const Menu& menu) {
  std::string line;
  for (const Command& command : menu.commands) {
    if (command.hidden) continue;
    if (!line.empty()) line += ", ";
    line += command.word;
    if (command.role == Command::Role::kDefault) line += " (CR)";
    if (command.role == Command::Role::kQuit) line += " (ESC)";
  }
  return line;
}

const Command* Choose(const Menu& menu, const Reply& reply) {
  if (reply.abort) {
    for (const Command& command : menu.commands) {
      if (command.role == Command::Role::kQuit) return &command;
    }
  }
  for (const Command& command : menu.commands) {
    if (!command.number && Chooses(menu, command, reply)) return &command;
  }
  if (reply.value > 0) {
    for (const Command& command : menu.commands) {
      if (command.number) return &command;
    }
  }
  if (reply.cr) {
    for (const Command& command : menu.commands) {
      if (command.role == Command::Role::kDefault) return &command;
    }
  }
  return nullptr;
}

Reply AskMenu(const Terminal& t, std::string_view title, std::string_view prompt_line,
              int max_length) {
  t.doing(std::string(title) + " menu");  // who is on, with several lines
  Out(t, "");
  Out(t, title);
  Out(t, "");
  Out(t, std::string(prompt_line) + "~:");
  return PromptInput(t, max_length);
}

MenuChoice RunMenu(const Terminal& t, const Menu& menu) {
  MenuChoice choice;
  choice.reply = AskMenu(t, menu.title, PromptLine(menu), menu.max_length);
  choice.command = Choose(menu, choice.reply);
  if (choice.command != nullptr && choice.command->run) choice.command->run(choice.reply);
  return choice;
}

bool RunPicker(const Terminal& t, const Picker& picker) {
  for (;;) {
    const Reply reply =
        AskMenu(t, picker.title, picker.request + ", List (CR), Quit (ESC)", picker.max_length);
    if (reply.Is("q") || reply.abort) return false;
    if (reply.Is("l") || reply.cr) {
      if (picker.list) picker.list();
      continue;
    }
    if (picker.take && picker.take(reply)) return true;
  }
}

}  // namespace io
