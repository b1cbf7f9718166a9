#pragma once

// Makes a screen reader find a journal list as a table: a row of column captions, then a
// row of cells per entry, each with its text, selection and place on screen. Cells are
// made only when asked for, and forgotten whenever the rows change.
void installJournalViewAccessibility();
