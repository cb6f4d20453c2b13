/* Defines the program's text menus as fixed-column records, each menu a header followed by the
   lines it counts. In this header the 10 at columns 11-12 covers the ten lines below, help lines
   included, the 8 is the length of tmbrmain, and 21 is the title's length with its outer blanks. A
   pop-up's kind 6 line counts too: tmbrexit's 05 is that line plus four of text. Text lengths must
   follow the text: generate's help line says 10, two digits for the item number and eight letters
   for the name. Adding a line or changing a text therefore means changing its count as well. */
03740313340108tmbrmain21 TIMBRALE  Main Menu 
2072433New Programs From a Model Program
1092728  1   Load a Dump File      
1112728  2   Generate New Programs 
1132728  3   Save a Dump File      
1152728  4   End the Program       
2242630F1 = Help on the Selected Item
500000601load
500001002generate
500000603save
500001031timbrale
8 Above: the main menu; items 1 to 4 are load, generate, save and end.
8
8 TIMBRALE menu definitions.  Every field sits at fixed columns, from 0:
8 header  0 kind 0, 1-2 text colour, 3-4 background, 5-6 frame attribute,
8         7-8 title colour, 9-10 title background, 11-12 number of lines that
8         follow, 13 name length, then the name, title length (2) and title.
8 line    0 kind, 1-2 row, 3-4 column, 5-6 text length, 7 on the text.
8 kinds   1 item, 2 text, 3 prompt, 4 message, 9 end, 5 help: number (01-30,
8         or 31 for all) and file name, 6 as the first line: a pop-up box of
8         that height and width.
8 A line starting with 8 after the first menu, outside any menu, is a note.
8
8 Exit question, shown while new programs are not saved: 1 goes back, 2 ends.
03740123340058tmbrexit
61021040739
2112531New Programs Are Not Saved Yet!
1132726 1  Back to the Main Menu 
1142726 2  End Without Saving    
3152530Type 1 or 2, or Arrows + Enter
8 Set-up screen.  tmbrselc clears it to blue; its frame is blue on blue, so
8 the program list on rows 1 to 20 leaves nothing of it showing.
03744173744008tmbrselc00
8 tmbrstat: the panel on rows 21 to 23; the status line goes on row 24.
03740313340018tmbrstat
62101040380
8 tmbrdoit: model, start, end, generate, return, each with its own help.
03740313340128tmbrdoit
62101040380
1220413 1  Model    
1221913 2  Start    
1223413 3  End      
1224913 4  Generate 
1226413 5  Return   
32523361 - 5 or Arrows + Enter   F1 = Help 
500001001setmodel
500001002setstart
500000803setend
500000804setgen
500000905setback
8 Shown above the number entry on row 24.
03740313340048tmbrmodl
62101040380
2221436Type the Number of the Model Program
2225018, Then Press Enter
2252336  Enter Alone Keeps the Old Number  
03740313340048tmbrstrt
62101040380
2220836Type the Number of the First Program
2224430 to Generate, Then Press Enter
2252336  Enter Alone Keeps the Old Number  
03740313340047tmbrend
62101040380
2220835Type the Number of the Last Program
2224330 to Generate, Then Press Enter
2252336  Enter Alone Keeps the Old Number  
8 tmbrvbox: shown after each generation run.
03740313340058tmbrvbox
62101040380
2221235Programs Generated - Save Them From
2224714 the Main Menu
1226406  OK  
2252336        Press Enter to Go On        
9
