# Run on the generated serializers: a member or part whose value is of a
# derived type is written with xsi:type naming that type, as the report server
# expects; types without a base stay untyped. soapcpp2 writes xsi:type either
# for no member (the default) or for every element (-t); passing no type
# instead of "" lets each derived type name itself.
file(READ ${FILE} text)
string(REGEX REPLACE
  "(if \\(soap_out_PointerToqb__[A-Za-z0-9_]+\\(soap, \"[A-Za-z0-9_]+\", -1, [^;\n]*), \"\"\\)\\)"
  "\\1, NULL))" text "${text}")
file(WRITE ${FILE} "${text}")
