// The menu-definition file: read once into a chain of lines, in which the
// menus are then looked up by name.
#pragma once

#include <string>
#include <vector>

// One line of the menu-definition file, with its text stored in the same
// allocation right behind the two links.
struct strchain {
  strchain* line;  // the next line in file order
  strchain* next;  // on a menu header: the next menu header
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
  char* text() { return reinterpret_cast<char*>(this + 1); }
};

extern strchain* startab;  // the first node: the first menu header of the file
extern strchain* start;    // the node being worked on
extern strchain* prior;    // while loading: the node stored last
extern strchain* priorm;   // while loading: the header stored last; after a lookup: the header found

// What load_menu_file returns when no directory holds the file.
constexpr int kMenuFileMissing = 98;

// Reads the menu-definition file <name>.h (the name cut to 8 characters)
// from the first directory that holds it into the chain; 0, or
// kMenuFileMissing.
int load_menu_file(const char* name);

// The directories in which load_menu_file looks, in order; an empty entry
// is the current directory.
void set_menu_directories(std::vector<std::string> directories);
// The directory in which it was found ("" for the current directory); help
// files are read from there too.
const std::string& menu_directory();
// A path in the directory where the menu-definition file was found.
std::string menu_file_path(const std::string& file_name);

// Finds the header of the menu named name, leaving it in start and priorm.
bool find_menu(const char* name);

// Frees the chain and forgets the menu file, so that a test can load another.
void reset_menu_engine();
