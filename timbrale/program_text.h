// Programs as text, for the commands and any later face: a program by
// value (show), the counts of differing bytes by group (diff) and the
// differing genes and bytes by value (diff --values). Each line starts with
// the program number in two columns, so that the lines of many programs can
// be told apart after grep.
//
// Values are the signed bytes the generator works with, -128 to 127; a
// negative value v is the byte v + 256 of the dump. The generator draws no
// negative value, so a negative value always comes from the model.
//
// Every line keeps within the 80 columns of a terminal (text_lines.h): a
// field whose values pass them is carried on, between two groups of values
// (or two values), on lines under its first value; a number or a word is
// never split.
//
// show, for program 12:
//   12 name     Warm Pad 1
//   12 effect1  type 9 drawn 20=8 21=1 23=77 24=5 25=1 copied 22=119 26=0 27=0
//   12 effect2  type 20 drawn 28=86 30=47 31=77
//               copied 29=65 32=69 33=33 34=27 35=26
//   12 tone1    36=91
//   ...
//   12 tone16   114=3
//   12 bytes    10=0 13=0 14=0 15=0 16=0 17=0 18=0
//   ... (the other bytes, seven a row, by position)
// "drawn" are the parameters that the effect's type draws, "copied" those
// it copies from the model; a type outside the table ("type 40 unknown")
// copies them all.
//
// diff, for each program that differs:
//   12 Warm Pad 1: effect types 2, first effect 5, tone 9
//   20 Brass 1 -> Deep Pad: name 8, effect types 2, first effect 8,
//      second effect 8, tone 16, other 79
//
// diff --values, for each gene and each other byte that differs:
//   10 name     Strings 1 -> Dark Pad
//   10 effect1  type 7 (60 82 1 34 7 42 45 34) -> type 24 (64 73 47 18 60 35 74 27)
//   10 effect2  type 31 (16 23 46 81 53 2 95 52)
//               -> type 0 (90 65 50 43 40 33 27 26)
//   10 tone3    58 -> 75
//   10 byte 13  13 -> 55
#pragma once

#include <string>
#include <vector>

#include "timbrale/bank.h"

// A program's name (bytes 0 to 9) as shown: in the locale, control bytes as
// blanks, trailing blanks dropped.
std::string program_name_text(ProgramView program);

// "2 Glass Pad": a program's number and its name, as a line of text names
// it; the number alone for a blank name.
std::string numbered_name(int number, ProgramView program);

// "40 Brass 1, 41 Choir and 42 Bell of bank.syx": the programs of bank that
// an edit replaces, as its line says them ("in place of ..."); past five, the
// first four and how many more.
std::string replaced_programs(const std::vector<int>& numbers, const Bank& bank, const std::string& file);

// Program `number` by value, one gene a field, then the other bytes.
std::vector<std::string> show_lines(int number, ProgramView program);

// diff's lines for program `number` of two banks, "12 Warm Pad 1: effect
// types 2, first effect 5, tone 9" ("12 Bells -> Bell Pad: name 4" when the
// names differ); none when the programs are the same.
std::vector<std::string> diff_lines(int number, ProgramView a, ProgramView b);

// The lines of diff --values for program `number`; none when a and b are
// the same.
std::vector<std::string> diff_value_lines(int number, ProgramView a, ProgramView b);
