#pragma once

// Dates typed as into the original date pickers. A date box lets digits
// replace a part of the date only while that part is selected: Tab selects
// the first part, but a click only puts the caret into the text, and the
// digits typed then were refused one by one (the box kept today's date until
// an arrow key selected a part). With this rule a digit typed into a date box
// where nothing is selected first selects the part the caret stands in, and
// the following digits go on into it and the next parts as after Tab, so
// "19800215" typed after a click into the year gives 1980-02-15.
//
// Installed once for the whole program (an application-wide event filter);
// it holds for every date box, the plain ones and TepDateTimePickerForNull.
// Installing it again changes nothing.
void InstallDateTyping();
