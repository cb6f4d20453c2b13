// Loading the menu-definition file into the line chain, and finding a menu in it.
#include "mylib/menufile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "mylib/linereader.h"
#include "mylib/menufields.h"
#include "strings/strings.h"
#include "toolkit/colours.h"

strchain* startab = nullptr;
strchain* start = nullptr;
strchain* prior = nullptr;
strchain* priorm = nullptr;

namespace {

std::vector<std::string> directories = {""};
std::string found_directory;
// Every node ever allocated, including the lines before the first header
// that the chain drops, so that all of them stay reachable for the whole run
// (the list itself is never destroyed) and a test can free them.
std::vector<strchain*>& all_nodes = *new std::vector<strchain*>;

strchain* new_node(const char* text) {
  const std::size_t length = std::strlen(text);
  void* memory = ::operator new(sizeof(strchain) + length + 1, std::nothrow);
  if (memory == nullptr) return nullptr;
  auto* node = new (memory) strchain{nullptr, nullptr};
  std::memcpy(node->text(), text, length + 1);
  all_nodes.push_back(node);
  return node;
}

std::FILE* open_menu_file(const std::string& file_name) {
  for (const std::string& directory : directories) {
    const std::string path = directory.empty() ? file_name : directory + "/" + file_name;
    if (std::FILE* file = open_text_file(path.c_str())) {
      found_directory = directory;
      return file;
    }
  }
  return nullptr;
}

}  // namespace

int load_menu_file(const char* name) {
  char base[9];
  copy_part(name, base, 0, 8);
  std::FILE* file = open_menu_file(std::string(base) + ".h");
  if (file == nullptr) {
    setcolor(kNormal);
    return kMenuFileMissing;
  }
  bool header_seen = false;
  LineReader reader(file);
  char buffer[kLineBuffer];
  while (reader.next(buffer)) {
    strchain* node = new_node(buffer);
    if (node == nullptr) break;  // out of memory: keep the lines read so far
    start = node;
    if (header_seen) {
      prior->line = node;
    } else {
      startab = node;
    }
    prior = node;
    if (line_kind(node->text()) == 0) {
      if (header_seen) {
        priorm->next = node;
      } else {
        header_seen = true;
      }
      priorm = node;
    }
  }
  std::fclose(file);
  setcolor(kNormal);
  return 0;
}

void set_menu_directories(std::vector<std::string> search) {
  directories = std::move(search);
}

const std::string& menu_directory() {
  return found_directory;
}

std::string menu_file_path(const std::string& file_name) {
  return found_directory.empty() ? file_name : found_directory + "/" + file_name;
}

bool find_menu(const char* name) {
  for (start = startab; start != nullptr; start = start->next) {
    if (line_kind(start->text()) == 9) return false;
    char stored[10];
    copy_part(start->text(), stored, 14, static_cast<std::uint8_t>(number_field(start->text(), 13, 1)));
    if (std::strcmp(stored, name) == 0) {
      priorm = start;
      return true;
    }
  }
  return false;
}

void reset_menu_engine() {
  for (strchain* node : all_nodes) ::operator delete(node);
  all_nodes.clear();
  startab = start = prior = priorm = nullptr;
  found_directory.clear();
  directories = {""};
}
